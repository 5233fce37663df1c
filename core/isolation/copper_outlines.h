// The outlines of a picture's copper as ClipperLib polygons: the boundary
// between copper and free cells, traced along the cell edges, outer
// boundaries turning one way and holes the other, so that ClipperLib's
// positive fill gives back exactly the copper cells. Coordinates are integer
// nanometres in picture coordinates (kUnitsPerMm), corners of cells rounded
// to the nearest one, so that pitches that differ between X and Y stay true
// in millimetres when the outlines are offset.
//
// Where two copper cells touch only at a corner, the boundary passes from
// one to the other, as they are one region (copper_regions.h).
//
//   ClipperLib::Paths outlines = CopperOutlines(classes, {0.0212, 0.0212});
#pragma once

#include <polyclipping/clipper.hpp>

#include "isolation/copper_regions.h"
#include "picture/classed_picture.h"

namespace leiterbahn {

inline constexpr double kUnitsPerMm = 1e6;

ClipperLib::Paths CopperOutlines(const TClassedPicture& classes, TPitches pitches);

inline TPicturePoint PictureMmOf(const ClipperLib::IntPoint& point) {
  return {static_cast<double>(point.X) / kUnitsPerMm, static_cast<double>(point.Y) / kUnitsPerMm};
}

}  // namespace leiterbahn

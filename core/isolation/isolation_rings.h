// The isolation rings around a picture's copper: ring k runs at
// (k - 1/2) * beam from the copper (all copper cells together), so that the
// stripes of beam width lie side by side, the first touching the copper's
// edge and none covering a copper cell's centre. Round corners are written
// as short straight pieces (at most a tenth of the beam, and an eighth of a
// cell, off the true arc, always on its inner side).
//
// Rings of regions whose gap is narrow merge: ring k is the boundary of all
// points within (k - 1/2) * beam of any copper, so where two regions lie
// closer than (2k - 1) * beam their k-th rings are one path around both.
// Such regions form a cluster, worked together: all its first rings, then
// all its second rings, and so on, so that every ring comes after the rings
// nearer the copper inside it. A region apart from all others is a cluster
// of its own, its rings worked inside out in one go. Clusters follow each
// other nearest-next from the start point, as do the rings of one level of
// a cluster; each ring starts at its point nearest where the last ended.
//
// Geometry is in picture millimetres (copper_regions.h); MappedToMachine
// places it on a machine.
//
//   TIsolationSettings settings;
//   settings.Rings = 2;
//   settings.Beam = 0.1;
//   settings.Pitches = {0.0212, 0.0212};
//   std::vector<TIsolationRing> rings = IsolationRings(classes, regions, settings);
#pragma once

#include <cstdint>
#include <vector>

#include "isolation/copper_regions.h"
#include "picture/classed_picture.h"

namespace leiterbahn {

// The sense of a milling tool's cut with the spindle turning clockwise as
// seen from above (M3). Conventional: the copper the ring runs along lies
// to the left of the tool's way, the cutting edge meets the copper's wall
// against the feed. Climb: the copper lies to the right. Conventional is the
// default: a light machine's backlash lets a climbing cut pull the tool into
// the copper. A laser works either way alike.
enum class TMillingDirection { Conventional, Climb };

struct TIsolationSettings {
  std::int32_t Rings = 1;   // rings around the copper, 1 nearest it
  double Beam = 0.1;        // the beam's or tool's width, mm
  TPitches Pitches;
  TMillingDirection Direction = TMillingDirection::Conventional;
  TPicturePoint Start;      // where the tool stands before the first ring
};

struct TIsolationRing {
  std::int32_t Level = 0;   // 1 ... Rings
  std::int32_t Region = 0;  // the region nearest its first point
  std::vector<TPicturePoint> Points;  // a closed way: the last point goes back to the first
};

// The rings in the order to work them. Settings with Rings < 1 give none;
// Beam and Pitches must be above 0.
std::vector<TIsolationRing> IsolationRings(const TClassedPicture& classes, const TCopperRegions& regions,
                                           const TIsolationSettings& settings);

// A plain affine placement of picture millimetres on a machine:
// X = XFromX * x + XFromY * y + X0, Y = YFromX * x + YFromY * y + Y0. The
// default keeps the picture as it is seen (Y upwards, row 0 at Y = 0).
struct TPictureToMachine {
  double XFromX = 1, XFromY = 0, X0 = 0;
  double YFromX = 0, YFromY = -1, Y0 = 0;

  TPicturePoint Apply(TPicturePoint p) const {
    return {XFromX * p.X + XFromY * p.Y + X0, YFromX * p.X + YFromY * p.Y + Y0};
  }
  // Whether the picture lies mirrored on the machine as seen from above
  // (X to the right, Y upwards); the default placement does not mirror.
  bool Mirrors() const { return XFromX * YFromY - XFromY * YFromX > 0; }
};

// The rings placed on the machine (points now machine mm). A mirroring
// placement reverses each ring, so that its milling direction stays.
std::vector<TIsolationRing> MappedToMachine(std::vector<TIsolationRing> rings, const TPictureToMachine& placement);

}  // namespace leiterbahn

// The pairs of copper regions that lie closer together than a given width:
// the gaps that a beam of that width cannot pass, found before anything is
// written so that the user hears which tracks to move apart. The distance
// is the one between the regions' cell squares, in mm.
//
//   for (const TNarrowGap& gap : NarrowGaps(regions, pitches, 0.1))
//     ... gap.First, gap.FirstAt, gap.Second, gap.SecondAt, gap.Width ...
#pragma once

#include <cstdint>
#include <vector>

#include "isolation/copper_regions.h"
#include "isolation/union_find.h"

namespace leiterbahn {

struct TNarrowGap {
  std::int32_t First = 0;   // the region of the lower number
  std::int32_t Second = 0;
  TPicturePoint FirstAt;    // the centre of First's cell nearest Second
  TPicturePoint SecondAt;   // the centre of Second's cell nearest First
  double Width = 0;         // mm between the two cells' squares
};

// Each pair of regions whose squares come nearer than below mm, once, with
// its narrowest place; sorted by First, then Second.
std::vector<TNarrowGap> NarrowGaps(const TCopperRegions& regions, TPitches pitches, double below);

// Joins in sets, an item per region, the regions that NarrowGaps(regions,
// pitches, below) lists in pairs, without finding their narrowest places.
void JoinNearRegions(const TCopperRegions& regions, TPitches pitches, double below, TUnionFind& sets);

}  // namespace leiterbahn

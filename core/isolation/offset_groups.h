// Copper outlines (copper_outlines.h) split into groups that ClipperLib can
// offset one at a time and still give exactly the paths of offsetting them
// all at once, for any outward offset up to a reach. One offset of all of
// them sweeps lines across the whole board, each line past the edges of
// every hole it crosses; a group is swept only across itself.
//
// An outline's raw offset (before ClipperLib joins what overlaps) stays in
// the strip the outline sweeps on its free side: a band of the reach along
// each edge and a square of it at each corner of copper. Outside that strip
// the raw offset winds around a point as the outline does. So where the
// strips of two groups never meet, each point near a group sees the other
// groups' outlines only through their windings, which add the same number
// all over the group's strips: 1 where the group lies inside a hole's
// outline (but not inside that hole's own outer outline), 0 at the top. A
// group of 1 is offset inside a rectangle that stands for what encloses it,
// and the rectangle's own ring is dropped.
//
//   std::vector<TOffsetGroup> groups = OffsetGroups(outlines, 0.15 * kUnitsPerMm);
//   ... each group.Paths (indexes into outlines), group.Enclosed ...
#pragma once

#include <cstddef>
#include <vector>

#include <polyclipping/clipper.hpp>

namespace leiterbahn {

struct TOffsetGroup {
  std::vector<std::size_t> Paths;  // indexes into the outlines, rising
  bool Enclosed = false;           // the other outlines wind once around it
  ClipperLib::IntRect Reach{};     // where the group's offsets (up to the reach) can lie
};

// The groups, in the order of their first outlines. Outlines of other
// shapes than copper_outlines.h makes (edges not along X or Y, windings
// not as copper's) come back as one group of all.
std::vector<TOffsetGroup> OffsetGroups(const ClipperLib::Paths& outlines, ClipperLib::cInt reach);

// The rings of all outlines offset by each of deltas (up to the groups'
// reach), each offset's group by group, in the order of the groups.
std::vector<ClipperLib::Paths> OffsetByGroups(const ClipperLib::Paths& outlines, const std::vector<TOffsetGroup>& groups,
                                              const std::vector<double>& deltas, double arcTolerance);

}  // namespace leiterbahn

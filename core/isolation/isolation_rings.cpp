#include "isolation/isolation_rings.h"

#include <algorithm>
#include <map>

#include "isolation/copper_outlines.h"
#include "isolation/narrow_gaps.h"
#include "isolation/union_find.h"

namespace leiterbahn {

namespace {

double SquaredDistance(TPicturePoint a, TPicturePoint b) {
  return (a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y);
}

// How far ClipperLib's round joins may lie inside the true arc, in mm: a
// tenth of the beam keeps the pieces short, an eighth of a cell keeps the
// stripe off the centres of copper cells (and off a grid of quarter cells)
// at a corner of copper.
double ArcTolerance(const TIsolationSettings& settings) {
  return std::min(settings.Beam / 10, std::min(settings.Pitches.X, settings.Pitches.Y) / 8);
}

// Each ring runs this much nearer the copper than (k - 1/2) * beam, so that
// the rings of two regions exactly a beam apart stay two rings, which
// ClipperLib would join where they touch; far below anything a beam burns.
constexpr double kInsideByMm = 1e-5;

// Each ring starts at its topmost point (the leftmost of them), wherever
// ClipperLib began the path.
std::vector<TIsolationRing> RingsOfLevel(const ClipperLib::Paths& paths, std::int32_t level) {
  std::vector<TIsolationRing> rings;
  for (const ClipperLib::Path& path : paths) {
    TIsolationRing ring;
    ring.Level = level;
    ring.Points.reserve(path.size());
    const auto top = std::min_element(path.begin(), path.end(), [](const auto& a, const auto& b) {
      return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
    });
    for (auto point = top; point != path.end(); ++point) ring.Points.push_back(PictureMmOf(*point));
    for (auto point = path.begin(); point != top; ++point) ring.Points.push_back(PictureMmOf(*point));
    rings.push_back(std::move(ring));
  }
  return rings;
}

// The region nearest a ring's first point, which lies about the ring's
// distance from the copper.
std::int32_t RegionNearest(const TCopperRegions& regions, const TIsolationRing& ring, double distance,
                           TPitches pitches) {
  double reach = distance + 2 * std::max(pitches.X, pitches.Y);
  for (;;) {
    const std::int32_t region = regions.NearestRegion(ring.Points.front(), reach, pitches);
    if (region >= 0) return region;
    reach *= 2;
  }
}

// Regions whose gap is below the diameter of the last rings: their outer
// rings may merge.
TUnionFind ClustersOf(const TCopperRegions& regions, const TIsolationSettings& settings) {
  TUnionFind clusters;
  for (std::int32_t region = 0; region < regions.Count(); ++region) clusters.Add();
  JoinNearRegions(regions, settings.Pitches, (2 * settings.Rings - 1) * settings.Beam, clusters);
  return clusters;
}

// Lets the ring start at its point nearest from; from stays, as the ring
// ends where it starts.
void StartNearest(TIsolationRing& ring, TPicturePoint& from) {
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < ring.Points.size(); ++i)
    if (SquaredDistance(ring.Points[i], from) < SquaredDistance(ring.Points[nearest], from)) nearest = i;
  std::rotate(ring.Points.begin(), ring.Points.begin() + static_cast<std::ptrdiff_t>(nearest), ring.Points.end());
  from = ring.Points.front();
}

// Rows from the top, then columns: an order of the rings' first points
// that does not hang on the order in which ClipperLib hands out paths.
TPicturePoint TopmostFirstPoint(const std::vector<TIsolationRing>& rings) {
  TPicturePoint topmost = rings.front().Points.front();
  for (const TIsolationRing& ring : rings) {
    const TPicturePoint p = ring.Points.front();
    if (p.Y < topmost.Y || (p.Y == topmost.Y && p.X < topmost.X)) topmost = p;
  }
  return topmost;
}

// Of the points not taken yet, the one nearest from (of two as near, the
// topmost, then the leftmost), which is taken. At least one is left.
std::size_t TakeNearest(const std::vector<TPicturePoint>& points, std::vector<bool>& taken, TPicturePoint from) {
  std::size_t best = points.size();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (taken[i]) continue;
    if (best == points.size()) {
      best = i;
      continue;
    }
    const double toI = SquaredDistance(points[i], from), toBest = SquaredDistance(points[best], from);
    if (toI < toBest || (toI == toBest && (points[i].Y != points[best].Y ? points[i].Y < points[best].Y
                                                                          : points[i].X < points[best].X)))
      best = i;
  }
  taken[best] = true;
  return best;
}

// cluster -> level - 1 -> its rings
using TRingsByCluster = std::map<std::int32_t, std::vector<std::vector<TIsolationRing>>>;

// Clusters nearest-next from start, each level by level, the rings of a
// level nearest-next.
std::vector<TIsolationRing> InWorkingOrder(TRingsByCluster& byCluster, TPicturePoint start) {
  std::vector<std::vector<std::vector<TIsolationRing>>*> clusterRings;
  std::vector<TPicturePoint> clusterPoints;  // where a cluster is: the topmost first point of its rings nearest its copper
  for (auto& [cluster, levels] : byCluster) {
    const auto firstLevel = std::find_if(levels.begin(), levels.end(), [](const auto& rings) { return !rings.empty(); });
    clusterRings.push_back(&levels);
    clusterPoints.push_back(TopmostFirstPoint(*firstLevel));
  }
  std::vector<TIsolationRing> ordered;
  TPicturePoint at = start;
  std::vector<bool> clustersTaken(clusterPoints.size(), false);
  for (std::size_t n = 0; n < clusterPoints.size(); ++n) {
    const std::size_t cluster = TakeNearest(clusterPoints, clustersTaken, at);
    for (auto& rings : *clusterRings[cluster]) {
      std::vector<TPicturePoint> firstPoints;
      for (const TIsolationRing& ring : rings) firstPoints.push_back(ring.Points.front());
      std::vector<bool> ringsTaken(rings.size(), false);
      for (std::size_t k = 0; k < rings.size(); ++k) {
        const std::size_t ring = TakeNearest(firstPoints, ringsTaken, at);
        StartNearest(rings[ring], at);
        ordered.push_back(std::move(rings[ring]));
      }
    }
  }
  return ordered;
}

}  // namespace

// ClipperLib offsets all outlines at once and joins what overlaps, which
// makes the merged rings; its outer paths run with the copper on their
// right as seen (y downwards in the numbers), its holes too: the climbing
// sense, reversed for the conventional one.
std::vector<TIsolationRing> IsolationRings(const TClassedPicture& classes, const TCopperRegions& regions,
                                           const TIsolationSettings& settings) {
  if (settings.Rings < 1 || regions.Count() == 0) return {};
  const ClipperLib::Paths outlines = CopperOutlines(classes, settings.Pitches);
  const auto distanceOf = [&](std::int32_t level) { return (level - 0.5) * settings.Beam - kInsideByMm; };
  ClipperLib::ClipperOffset offset(2.0, ArcTolerance(settings) * kUnitsPerMm);
  offset.AddPaths(outlines, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  TUnionFind clusters = ClustersOf(regions, settings);
  TRingsByCluster byCluster;
  for (std::int32_t level = 1; level <= settings.Rings; ++level) {
    const double distance = distanceOf(level);
    ClipperLib::Paths paths;
    offset.Execute(paths, distance * kUnitsPerMm);
    for (TIsolationRing& ring : RingsOfLevel(paths, level)) {
      if (ring.Points.size() < 3) continue;
      ring.Region = RegionNearest(regions, ring, distance, settings.Pitches);
      if (settings.Direction == TMillingDirection::Conventional) std::reverse(ring.Points.begin(), ring.Points.end());
      auto& levels = byCluster[clusters.Find(ring.Region)];
      levels.resize(static_cast<std::size_t>(settings.Rings));
      levels[static_cast<std::size_t>(level) - 1].push_back(std::move(ring));
    }
  }
  return InWorkingOrder(byCluster, settings.Start);
}

std::vector<TIsolationRing> MappedToMachine(std::vector<TIsolationRing> rings, const TPictureToMachine& placement) {
  for (TIsolationRing& ring : rings) {
    for (TPicturePoint& point : ring.Points) point = placement.Apply(point);
    if (placement.Mirrors()) std::reverse(ring.Points.begin() + 1, ring.Points.end());  // still starts where it did
  }
  return rings;
}

}  // namespace leiterbahn

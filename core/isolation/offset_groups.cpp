#include "isolation/offset_groups.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>

#include "isolation/union_find.h"

namespace leiterbahn {

namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::IntRect;

// Nanometres added around each piece of strip: ClipperLib rounds the raw
// offset's points to whole units.
constexpr cInt kMargin = 2;

struct TStep {
  cInt X = 0;
  cInt Y = 0;
};

std::optional<TStep> StepOf(IntPoint from, IntPoint to) {
  if ((from.X == to.X) == (from.Y == to.Y)) return std::nullopt;  // not along X or Y, or no edge at all
  return TStep{to.X > from.X ? 1 : (to.X < from.X ? -1 : 0), to.Y > from.Y ? 1 : (to.Y < from.Y ? -1 : 0)};
}

// ClipperLib's outward normal of an edge (GetUnitNormal): left of the way
// as the numbers run, where the copper lies on the right.
TStep NormalOf(TStep along) { return {along.Y, -along.X}; }

struct TBox {
  IntRect Rect;
  std::uint32_t Path = 0;
};

IntRect RectAround(IntPoint a, IntPoint b) {
  return {std::min(a.X, b.X) - kMargin, std::min(a.Y, b.Y) - kMargin, std::max(a.X, b.X) + kMargin,
          std::max(a.Y, b.Y) + kMargin};
}

IntPoint Moved(IntPoint p, TStep by, cInt reach) { return {p.X + by.X * reach, p.Y + by.Y * reach}; }

// The strip of a path: a band along each edge, a square at each corner
// where the path turns towards its copper (where ClipperLib rounds). False
// when an edge is not along X or Y.
bool AddStripOf(const ClipperLib::Path& path, std::uint32_t index, cInt reach, std::vector<TBox>& boxes) {
  const std::size_t count = path.size();
  if (count < 3) return false;
  for (std::size_t j = 0; j < count; ++j) {
    const IntPoint from = path[j], to = path[(j + 1) % count], next = path[(j + 2) % count];
    const auto along = StepOf(from, to), then = StepOf(to, next);
    if (!along || !then) return false;
    const TStep normal = NormalOf(*along);
    IntRect band = RectAround(from, Moved(to, normal, reach));
    boxes.push_back({band, index});
    if (along->X * then->Y - along->Y * then->X > 0)  // a corner of copper: ClipperLib's arc
      boxes.push_back({RectAround(to, Moved(Moved(to, normal, reach), NormalOf(*then), reach)), index});
  }
  return true;
}

bool Overlap(const IntRect& a, const IntRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

IntRect Hull(IntRect a, const IntRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Joins the paths whose strips meet: boxes are sorted into the squares of
// a grid at least twice the reach wide (and wide enough for about a box a
// square), and boxes of two paths sharing a square compared, unless the
// paths are joined already.
void JoinMeetingStrips(const std::vector<TBox>& boxes, cInt reach, TUnionFind& paths) {
  IntRect all = boxes.front().Rect;
  for (const TBox& box : boxes) all = Hull(all, box.Rect);
  const double area = static_cast<double>(all.right - all.left + 1) * static_cast<double>(all.bottom - all.top + 1);
  const cInt side = std::max(2 * reach + 4 * kMargin, static_cast<cInt>(std::sqrt(area / static_cast<double>(boxes.size()))) + 1);
  const auto columns = static_cast<std::size_t>((all.right - all.left) / side) + 1;
  const auto rows = static_cast<std::size_t>((all.bottom - all.top) / side) + 1;
  const auto columnOf = [&](cInt x) { return static_cast<std::size_t>((x - all.left) / side); };
  const auto rowOf = [&](cInt y) { return static_cast<std::size_t>((y - all.top) / side); };
  const auto forSquaresOf = [&](const IntRect& r, auto visit) {
    for (std::size_t row = rowOf(r.top); row <= rowOf(r.bottom); ++row)
      for (std::size_t column = columnOf(r.left); column <= columnOf(r.right); ++column) visit(row * columns + column);
  };
  struct TInSquare {
    std::size_t Square;
    std::uint32_t Path;
    std::uint32_t Box;
  };
  // Counted into place square by square; boxes come path by path, so each
  // square's boxes stay in the order of their paths.
  std::vector<std::size_t> squareStarts(rows * columns + 1, 0);
  for (const TBox& box : boxes) forSquaresOf(box.Rect, [&](std::size_t square) { ++squareStarts[square + 1]; });
  for (std::size_t q = 1; q < squareStarts.size(); ++q) squareStarts[q] += squareStarts[q - 1];
  std::vector<TInSquare> inSquares(squareStarts.back());
  std::vector<std::size_t> filled(squareStarts.begin(), squareStarts.end() - 1);
  for (std::uint32_t b = 0; b < boxes.size(); ++b)
    forSquaresOf(boxes[b].Rect, [&](std::size_t square) { inSquares[filled[square]++] = {square, boxes[b].Path, b}; });
  const auto samePath = [&](std::size_t a, std::size_t b) {
    return inSquares[a].Square == inSquares[b].Square && inSquares[a].Path == inSquares[b].Path;
  };
  for (std::size_t i = 0; i < inSquares.size();) {
    std::size_t end = i + 1;
    while (end < inSquares.size() && inSquares[end].Square == inSquares[i].Square) ++end;
    for (std::size_t a = i; a < end;) {  // each path's boxes against those of the paths after it
      std::size_t aEnd = a + 1;
      while (aEnd < end && samePath(aEnd, a)) ++aEnd;
      for (std::size_t b = aEnd; b < end;) {
        std::size_t bEnd = b + 1;
        while (bEnd < end && samePath(bEnd, b)) ++bEnd;
        const auto first = static_cast<std::int32_t>(inSquares[a].Path), second = static_cast<std::int32_t>(inSquares[b].Path);
        for (std::size_t x = a; x < aEnd && paths.Find(first) != paths.Find(second); ++x)
          for (std::size_t y = b; y < bEnd; ++y)
            if (Overlap(boxes[inSquares[x].Box].Rect, boxes[inSquares[y].Box].Rect)) {
              paths.Join(first, second);
              break;
            }
        b = bEnd;
      }
      a = aEnd;
    }
    i = end;
  }
}

// How often the outlines outside group wind around its strips: minus
// their own winding at a free point beside the group's first outline,
// where all outlines together wind 0 times. Empty where the point lies on
// an outline.
std::optional<int> WindingOfOthers(const ClipperLib::Paths& outlines, const std::vector<std::size_t>& group) {
  const ClipperLib::Path& first = outlines[group.front()];
  const TStep normal = NormalOf(*StepOf(first[0], first[1]));
  const IntPoint probe = Moved({(first[0].X + first[1].X) / 2, (first[0].Y + first[1].Y) / 2}, normal, 1);
  int winding = 0;
  for (const std::size_t path : group) {
    const int inside = ClipperLib::PointInPolygon(probe, outlines[path]);
    if (inside < 0) return std::nullopt;
    if (inside > 0) winding += ClipperLib::Orientation(outlines[path]) ? 1 : -1;
  }
  return -winding;
}

// ClipperOffset turns all paths around when the one with the lowest point
// (largest Y, then smallest X) runs the other way; a group offset alone
// must not.
bool LowestRunsAsCopper(const ClipperLib::Paths& outlines, const std::vector<std::size_t>& group) {
  std::size_t lowestPath = group.front();
  IntPoint lowest = outlines[lowestPath].front();
  for (const std::size_t path : group)
    for (const IntPoint& p : outlines[path])
      if (p.Y > lowest.Y || (p.Y == lowest.Y && p.X < lowest.X)) {
        lowest = p;
        lowestPath = path;
      }
  return ClipperLib::Orientation(outlines[lowestPath]);
}

std::vector<TOffsetGroup> AllInOne(const ClipperLib::Paths& outlines) {
  TOffsetGroup all;
  for (std::size_t i = 0; i < outlines.size(); ++i) all.Paths.push_back(i);
  return {all};
}

}  // namespace

std::vector<TOffsetGroup> OffsetGroups(const ClipperLib::Paths& outlines, cInt reach) {
  if (outlines.size() < 2) return AllInOne(outlines);
  std::vector<TBox> boxes;
  for (std::size_t i = 0; i < outlines.size(); ++i)
    if (!AddStripOf(outlines[i], static_cast<std::uint32_t>(i), reach, boxes)) return AllInOne(outlines);
  TUnionFind paths;
  for (std::size_t i = 0; i < outlines.size(); ++i) paths.Add();
  JoinMeetingStrips(boxes, reach, paths);

  std::vector<std::int32_t> groupOfSet(outlines.size(), -1);
  std::vector<TOffsetGroup> groups;
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    auto& group = groupOfSet[static_cast<std::size_t>(paths.Find(static_cast<std::int32_t>(i)))];
    if (group < 0) {
      group = static_cast<std::int32_t>(groups.size());
      groups.emplace_back();
      groups.back().Reach = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    }
    groups[static_cast<std::size_t>(group)].Paths.push_back(i);
  }
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    TOffsetGroup& group = groups[static_cast<std::size_t>(groupOfSet[static_cast<std::size_t>(
        paths.Find(static_cast<std::int32_t>(boxes[b].Path)))])];
    group.Reach = Hull(group.Reach, boxes[b].Rect);
  }
  for (TOffsetGroup& group : groups) {
    const auto others = WindingOfOthers(outlines, group.Paths);
    if (!others || (*others != 0 && *others != 1)) return AllInOne(outlines);
    group.Enclosed = *others == 1;
    if (!group.Enclosed && !LowestRunsAsCopper(outlines, group.Paths)) return AllInOne(outlines);
  }
  return groups;
}

namespace {

// Groups first ... last - 1 offset, appended to rings by level.
void OffsetGroupsInto(const ClipperLib::Paths& outlines, const std::vector<TOffsetGroup>& groups, std::size_t first,
                      std::size_t last, const std::vector<double>& deltas, double arcTolerance,
                      std::vector<ClipperLib::Paths>& rings) {
  rings.resize(deltas.size());
  const double farthest = deltas.empty() ? 0 : *std::max_element(deltas.begin(), deltas.end());
  for (std::size_t g = first; g < last; ++g) {
    const TOffsetGroup& group = groups[g];
    ClipperLib::ClipperOffset offset(2.0, arcTolerance);
    for (const std::size_t path : group.Paths) offset.AddPath(outlines[path], ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    const IntRect& reach = group.Reach;
    if (group.Enclosed) {
      const cInt away = static_cast<cInt>(farthest) + 1000;  // its rings stay clear of the group's
      offset.AddPath({{reach.left - away, reach.top - away},
                      {reach.right + away, reach.top - away},
                      {reach.right + away, reach.bottom + away},
                      {reach.left - away, reach.bottom + away}},
                     ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    }
    for (std::size_t level = 0; level < deltas.size(); ++level) {
      ClipperLib::Paths paths;
      offset.Execute(paths, deltas[level]);
      for (ClipperLib::Path& path : paths) {
        const IntPoint p = path.front();
        if (group.Enclosed && (p.X < reach.left || p.X > reach.right || p.Y < reach.top || p.Y > reach.bottom))
          continue;  // the enclosing rectangle's
        rings[level].push_back(std::move(path));
      }
    }
  }
}

// Below this many outline points a thread costs more than it saves.
constexpr std::size_t kPointsPerThread = 20000;
constexpr unsigned kMostThreads = 4;

}  // namespace

// Groups are independent, so runs of them go to threads of their own, each
// about as many outline points; their rings are put together in the
// groups' order, whatever thread finishes first.
std::vector<ClipperLib::Paths> OffsetByGroups(const ClipperLib::Paths& outlines, const std::vector<TOffsetGroup>& groups,
                                              const std::vector<double>& deltas, double arcTolerance) {
  std::size_t points = 0;
  for (const ClipperLib::Path& path : outlines) points += path.size();
  const std::size_t parts = std::clamp<std::size_t>(points / kPointsPerThread, 1,
                                                    std::min<std::size_t>(groups.size(), std::max(1u, std::min(kMostThreads, std::thread::hardware_concurrency()))));
  std::vector<std::size_t> starts{0};  // part k: groups starts[k] ... starts[k + 1] - 1
  std::size_t counted = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const std::size_t path : groups[g].Paths) counted += outlines[path].size();
    if (starts.size() < parts && counted * parts >= points * starts.size()) starts.push_back(g + 1);
  }
  starts.push_back(groups.size());
  std::vector<std::vector<ClipperLib::Paths>> ringsOfParts(starts.size() - 1);
  {
    std::vector<std::jthread> threads;
    for (std::size_t k = 1; k + 1 < starts.size(); ++k)
      threads.emplace_back([&, k] {
        OffsetGroupsInto(outlines, groups, starts[k], starts[k + 1], deltas, arcTolerance, ringsOfParts[k]);
      });
    OffsetGroupsInto(outlines, groups, starts[0], starts[1], deltas, arcTolerance, ringsOfParts[0]);
  }
  std::vector<ClipperLib::Paths> rings(deltas.size());
  for (auto& part : ringsOfParts)
    for (std::size_t level = 0; level < deltas.size(); ++level)
      for (ClipperLib::Path& path : part[level]) rings[level].push_back(std::move(path));
  return rings;
}

}  // namespace leiterbahn

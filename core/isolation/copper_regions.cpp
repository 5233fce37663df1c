/*
 * Finds the connected copper regions of a classed picture and looks up the region of a cell, or
 * the one nearest a point. Of cuts each row into copper runs, joins the touching runs of adjacent
 * rows through a union-find and then numbers the sets. The lookups binary-search a row's runs,
 * which are sorted by column.
 */
#include "isolation/copper_regions.h"

#include <algorithm>
#include <limits>

#include "isolation/union_find.h"

namespace leiterbahn {

namespace {

// Runs come left to right and apart, with Region 0 until Of numbers them.
void AppendCopperRuns(const TClassedRow& row, std::int32_t width, std::vector<TCopperRun>& runs) {
  for (std::int32_t x = 0; x < width;) {
    const TPixelClass runClass = row.At(x);
    const std::int32_t end = row.RunEnd(x, width, runClass);
    if (runClass == TPixelClass::Copper) runs.push_back({x, end, 0});
    x = end;
  }
}

}  // namespace

// Each run starts as a set of its own and joins the sets of the runs above
// it that it touches. The regions are the sets, numbered in the order of
// their first runs.
TCopperRegions TCopperRegions::Of(const TClassedPicture& classes) {
  TCopperRegions regions;
  regions.width_ = classes.Width();
  regions.height_ = classes.Height();
  // The runs of row y are rowStarts_[y] up to rowStarts_[y + 1]; entry y + 1 is set once row y is
  // done, and for row 0 above equals first, so nothing is joined.
  regions.rowStarts_.assign(static_cast<std::size_t>(regions.height_) + 1, 0);
  auto& runs = regions.runs_;
  TUnionFind sets;
  for (std::int32_t y = 0; y < regions.height_; ++y) {
    const std::size_t first = runs.size();  // this row's runs start here, the row above's before
    AppendCopperRuns(classes.Row(y), regions.width_, runs);
    const std::size_t above = y > 0 ? regions.rowStarts_[static_cast<std::size_t>(y) - 1] : first;
    // One set is added per run, in run order, so a run's index in runs also names its set.
    for (std::size_t i = first; i < runs.size(); ++i) sets.Add();
    // Contact at a corner joins too: cells 2 to 4 above (End 5) join a run that starts at column 5
    // below.
    ForTouchingRuns<TCopperRun>({runs.data() + above, runs.data() + first}, {runs.data() + first, runs.data() + runs.size()},
                                [&](std::size_t i, std::size_t j) {
                                  sets.Join(static_cast<std::int32_t>(above + i), static_cast<std::int32_t>(first + j));
                                });
    regions.rowStarts_[static_cast<std::size_t>(y) + 1] = runs.size();
  }
  std::vector<std::int32_t> numberOfSet(runs.size(), -1);
  for (std::int32_t y = 0; y < regions.height_; ++y)
    for (std::size_t i = regions.rowStarts_[static_cast<std::size_t>(y)];
         i < regions.rowStarts_[static_cast<std::size_t>(y) + 1]; ++i) {
      // numberOfSet is indexed by set representative and read in row order, so the first run met
      // of a set gives its region the next number, Count() before the push.
      auto& number = numberOfSet[static_cast<std::size_t>(sets.Find(static_cast<std::int32_t>(i)))];
      if (number < 0) {
        number = regions.Count();
        regions.firstCells_.push_back({runs[i].Begin, y});
      }
      runs[i].Region = number;
    }
  runs.shrink_to_fit();
  return regions;
}

std::int32_t TCopperRegions::RegionAt(std::int32_t column, std::int32_t row) const {
  const auto runs = RunsOf(row);
  // For example, with runs [2, 5) and [8, 10) and column 5, the first End past 5 is 10, but Begin
  // 8 exceeds 5, so the cell is free (-1).
  const auto run = std::upper_bound(runs.begin(), runs.end(), column,
                                    [](std::int32_t c, const TCopperRun& r) { return c < r.End; });
  return run != runs.end() && run->Begin <= column ? run->Region : -1;
}

std::int32_t TCopperRegions::NearestRegion(TPicturePoint point, double reach, TPitches pitches) const {
  const auto firstRow = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::floor((point.Y - reach) / pitches.Y)));
  const auto lastRow =
      std::min<std::int32_t>(height_ - 1, static_cast<std::int32_t>(std::floor((point.Y + reach) / pitches.Y)));
  const double left = point.X - reach;
  const double right = point.X + reach;
  std::int32_t nearest = -1;
  double nearestDistance = reach;
  for (std::int32_t row = firstRow; row <= lastRow; ++row) {
    // This is 0 when point.Y lies within the row's band.
    const double dy = std::max({0.0, row * pitches.Y - point.Y, point.Y - (row + 1) * pitches.Y});
    const auto runs = RunsOf(row);
    auto run = std::upper_bound(runs.begin(), runs.end(), left,
                                [&](double x, const TCopperRun& r) { return x < r.End * pitches.X; });
    for (; run != runs.end() && run->Begin * pitches.X <= right; ++run) {
      const double dx = std::max({0.0, run->Begin * pitches.X - point.X, point.X - run->End * pitches.X});
      const double distance = std::hypot(dx, dy);
      // The test is strict, so a run at exactly reach is not taken, and on a tie the first run
      // found (upper row, then left) keeps its region.
      if (distance < nearestDistance) {
        nearestDistance = distance;
        nearest = run->Region;
      }
    }
  }
  return nearest;
}

}  // namespace leiterbahn

#include "isolation/narrow_gaps.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <unordered_map>

namespace leiterbahn {

namespace {

class TGapCollector {
 public:
  TGapCollector(TPitches pitches, double below) : pitches_(pitches), below_(below) {}

  // Runs a of row rowA and b of row rowB >= rowA (right of a when in one row).
  void Consider(const TCopperRun& a, std::int32_t rowA, const TCopperRun& b, std::int32_t rowB) {
    if (a.Region == b.Region) return;
    const std::int32_t freeColumns = std::max(0, std::max(a.Begin, b.Begin) - std::min(a.End, b.End));
    const std::int32_t freeRows = std::max(0, rowB - rowA - 1);
    const double width = GapBetween(freeColumns, freeRows, pitches_);
    if (width >= below_) return;
    std::int32_t columnA = std::max(a.Begin, b.Begin), columnB = columnA;  // where they overlap
    if (b.Begin >= a.End) {
      columnA = a.End - 1;
      columnB = b.Begin;
    } else if (a.Begin >= b.End) {
      columnA = a.Begin;
      columnB = b.End - 1;
    }
    TNarrowGap gap{a.Region, b.Region, pitches_.CentreOf(columnA, rowA), pitches_.CentreOf(columnB, rowB), width};
    if (gap.First > gap.Second) {
      std::swap(gap.First, gap.Second);
      std::swap(gap.FirstAt, gap.SecondAt);
    }
    const auto key = (static_cast<std::uint64_t>(gap.First) << 32) | static_cast<std::uint32_t>(gap.Second);
    const auto [at, added] = indexOfPair_.try_emplace(key, gaps_.size());
    if (added)
      gaps_.push_back(gap);
    else if (width < gaps_[at->second].Width)
      gaps_[at->second] = gap;
  }

  std::vector<TNarrowGap> Sorted() && {
    std::sort(gaps_.begin(), gaps_.end(), [](const TNarrowGap& x, const TNarrowGap& y) {
      return x.First != y.First ? x.First < y.First : x.Second < y.Second;
    });
    return std::move(gaps_);
  }

 private:
  TPitches pitches_;
  double below_;
  std::vector<TNarrowGap> gaps_;
  std::unordered_map<std::uint64_t, std::size_t> indexOfPair_;
};

std::vector<std::int32_t> ReachInColumnsByRowsBetween(TPitches pitches, double below) {
  std::vector<std::int32_t> reachInColumns;
  for (std::int32_t between = 0; between * pitches.Y < below; ++between) {
    const double dy = between * pitches.Y;
    reachInColumns.push_back(
        static_cast<std::int32_t>(std::ceil(std::sqrt(std::max(0.0, below * below - dy * dy)) / pitches.X)) + 1);
  }
  return reachInColumns;
}

}  // namespace

// Each run looks to its right in its own row and at the rows below it that
// lie within reach, only at runs that may come near enough. The runs a row
// below may reach start further right as the runs of the row go right, so
// each row below keeps a pointer to its first such run.
std::vector<TNarrowGap> NarrowGaps(const TCopperRegions& regions, TPitches pitches, double below) {
  TGapCollector gaps(pitches, below);
  const auto reachInColumns = ReachInColumnsByRowsBetween(pitches, below);  // for the rows below within reach
  std::vector<const TCopperRun*> firstNear(reachInColumns.size());
  for (std::int32_t row = 0; row < regions.Height(); ++row) {
    const auto runs = regions.RunsOf(row);
    const auto rowsBelow = std::min<std::size_t>(reachInColumns.size(), static_cast<std::size_t>(regions.Height() - 1 - row));
    for (std::size_t k = 0; k < rowsBelow; ++k) firstNear[k] = regions.RunsOf(row + 1 + static_cast<std::int32_t>(k)).data();
    for (std::size_t i = 0; i < runs.size(); ++i) {
      for (std::size_t j = i + 1; j < runs.size() && (runs[j].Begin - runs[i].End) * pitches.X < below; ++j)
        gaps.Consider(runs[i], row, runs[j], row);
      for (std::size_t k = 0; k < rowsBelow; ++k) {
        const std::int32_t other = row + 1 + static_cast<std::int32_t>(k);
        const auto belowRuns = regions.RunsOf(other);
        const TCopperRun* const end = belowRuns.data() + belowRuns.size();
        const std::int32_t reach = reachInColumns[k];
        const TCopperRun*& run = firstNear[k];
        while (run != end && run->End <= runs[i].Begin - reach) ++run;
        for (const TCopperRun* near = run; near != end && near->Begin < runs[i].End + reach; ++near)
          gaps.Consider(runs[i], row, *near, other);
      }
    }
  }
  return std::move(gaps).Sorted();
}

namespace {

// Runs next to each other in a row, all of one region.
struct TRegionSpan {
  std::int32_t Begin = 0;  // of the first run
  std::int32_t End = 0;    // of the last
  std::int32_t Region = 0;
  std::span<const TCopperRun> Runs;
};

std::vector<TRegionSpan> SpansOf(std::span<const TCopperRun> runs) {
  std::vector<TRegionSpan> spans;
  for (std::size_t i = 0; i < runs.size();) {
    std::size_t end = i + 1;
    while (end < runs.size() && runs[end].Region == runs[i].Region) ++end;
    spans.push_back({runs[i].Begin, runs[end - 1].End, runs[i].Region, runs.subspan(i, end - i)});
    i = end;
  }
  return spans;
}

}  // namespace

// As NarrowGaps, a row below at a time, but over spans of runs of one
// region: only spans of two regions not joined yet that may come within
// reach have their runs compared. In a row only neighbours, as a run
// between two lies nearer each of them than they lie to each other.
void JoinNearRegions(const TCopperRegions& regions, TPitches pitches, double below, TUnionFind& sets) {
  const auto reachInColumns = ReachInColumnsByRowsBetween(pitches, below);
  const auto joinIfNear = [&](const TCopperRun& a, const TCopperRun& b, std::int32_t freeRows) {
    if (a.Region == b.Region || sets.Find(a.Region) == sets.Find(b.Region)) return;
    const std::int32_t freeColumns = std::max(0, std::max(a.Begin, b.Begin) - std::min(a.End, b.End));
    if (GapBetween(freeColumns, freeRows, pitches) < below) sets.Join(a.Region, b.Region);
  };
  // Runs of above against those of below that lie within reach columns.
  const auto joinRunsNear = [&](std::span<const TCopperRun> above, std::span<const TCopperRun> belowRuns,
                                std::int32_t reach, std::int32_t freeRows) {
    std::size_t first = 0;
    for (const TCopperRun& run : above) {
      while (first < belowRuns.size() && belowRuns[first].End <= run.Begin - reach) ++first;
      for (std::size_t j = first; j < belowRuns.size() && belowRuns[j].Begin < run.End + reach; ++j)
        joinIfNear(run, belowRuns[j], freeRows);
    }
  };
  std::vector<std::vector<TRegionSpan>> spansOfRows(static_cast<std::size_t>(regions.Height()));
  for (std::int32_t row = 0; row < regions.Height(); ++row)
    spansOfRows[static_cast<std::size_t>(row)] = SpansOf(regions.RunsOf(row));
  for (std::int32_t row = 0; row < regions.Height(); ++row) {
    const auto& spans = spansOfRows[static_cast<std::size_t>(row)];
    for (std::size_t i = 0; i + 1 < spans.size(); ++i) joinIfNear(spans[i].Runs.back(), spans[i + 1].Runs.front(), 0);
    for (std::size_t k = 0; k < reachInColumns.size() && row + 1 + static_cast<std::int32_t>(k) < regions.Height(); ++k) {
      const auto& belowSpans = spansOfRows[static_cast<std::size_t>(row) + 1 + k];
      const std::int32_t reach = reachInColumns[k];
      std::size_t first = 0;
      for (const TRegionSpan& span : spans) {
        while (first < belowSpans.size() && belowSpans[first].End <= span.Begin - reach) ++first;
        for (std::size_t j = first; j < belowSpans.size() && belowSpans[j].Begin < span.End + reach; ++j)
          if (belowSpans[j].Region != span.Region && sets.Find(belowSpans[j].Region) != sets.Find(span.Region))
            joinRunsNear(span.Runs, belowSpans[j].Runs, reach, static_cast<std::int32_t>(k));
      }
    }
  }
}

}  // namespace leiterbahn

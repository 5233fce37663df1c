/*
 * Orders the bands greedily: from the middle of the start cell, it repeatedly takes the band end
 * nearest in mm to where the machine stands, sets that band's starting line and direction from
 * that end, removes all four of its ends, and moves on to the band's exit point. TEndGrid holds
 * the ends still left in square buckets laid over the board, so that each search scans rings of
 * buckets outward from the machine instead of every end. The ends are kept in one slot array
 * grouped by bucket. A removal swaps an end with the last live slot of its bucket.
 */
#include "raster/band_plan_order.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace leiterbahn {

namespace {

// A band's four ends, numbered so that ties go as band_plan.h says: end e
// starts from the band's last line when e >= 2, forward when e is even.
constexpr std::uint32_t kEndsPerBand = 4;
// An id is band * 4 + end, so id 7 is band 1, end 3: from the last line, backwards. Lower ids win
// ties, which matches the tie order.
bool FromLastLineOf(std::uint32_t end) { return end >= 2; }
bool ForwardOf(std::uint32_t end) { return end % 2 == 0; }

struct TPointMm {
  double X = 0;
  double Y = 0;
};

class TEndGrid {
 public:
  TEndGrid(const std::vector<TBand>& bands, const TBandPlanOptions& options)
      : bands_(bands), options_(options) {
    double farX = 0, farY = 0;
    for (std::uint32_t id = 0; id < EndCount(); ++id) {
      const TPointMm point = PointOf(id);
      farX = std::max(farX, point.X);
      farY = std::max(farY, point.Y);
    }
    const double count = static_cast<double>(bands.size());
    // The bucket side is sqrt(area / bands) when the board is roughly square. For example, farX
    // 100 and farY 50 with 200 bands give a side of 5, so 21 columns by 11 rows. For a flat strip
    // (farY 0), the second term gives farX / bands instead of 0. The floor of 1e-9 keeps the
    // divisions finite. Bands is never empty here, because OrderBands returns early when it is.
    side_ = std::max({std::sqrt(farX * farY / count), std::max(farX, farY) / count, 1e-9});
    columns_ = static_cast<std::int32_t>(farX / side_) + 1;
    rows_ = static_cast<std::int32_t>(farY / side_) + 1;
    FillBuckets();
  }

  // The nearest end left to at, as band * 4 + end; at least one must be left.
  std::uint32_t Nearest(const TPointMm& at) const {
    const std::int32_t column = ColumnOf(at.X), row = RowOf(at.Y);
    // Enough rings to reach the grid's farthest bucket from the machine's bucket, so the search
    // visits every bucket if it must.
    const std::int32_t rings = std::max({column, columns_ - 1 - column, row, rows_ - 1 - row});
    TNearest nearest;
    for (std::int32_t ring = 0; ring <= rings; ++ring) {
      for (std::int32_t r = std::max(0, row - ring); r <= std::min(rows_ - 1, row + ring); ++r) {
        // The ring's top and bottom rows are scanned whole, and the rows between them only at
        // their two side buckets, so each bucket is searched once. Ring 0 is the machine's own
        // bucket.
        if (r == row - ring || r == row + ring) {
          for (std::int32_t c = std::max(0, column - ring); c <= std::min(columns_ - 1, column + ring); ++c)
            Search(Bucket(c, r), at, nearest);
        } else {
          if (column - ring >= 0) Search(Bucket(column - ring, r), at, nearest);
          if (column + ring < columns_) Search(Bucket(column + ring, r), at, nearest);
        }
      }
      // The buckets of the next rings lie farther than ring * side_.
      const double reach = ring * side_;
      if (nearest.Distance2 <= reach * reach) break;
    }
    return nearest.End;
  }

  void RemoveBand(std::uint32_t band) {
    for (std::uint32_t end = 0; end < kEndsPerBand; ++end) {
      const std::uint32_t id = band * kEndsPerBand + end;
      const std::size_t bucket = BucketOf(PointOf(id));
      const std::uint32_t slot = slotOf_[id];
      // The slot vacated by the removed end takes its bucket's last live end. slotOf_ is updated
      // for the moved end so that a later removal finds it.
      const std::uint32_t last = first_[bucket] + --count_[bucket];
      slots_[slot] = slots_[last];
      slotOf_[slots_[slot]] = slot;
    }
  }

  TPointMm PointOf(std::uint32_t id) const {
    const TBand& band = bands_[id / kEndsPerBand];
    // The end's point is where the machine stands when work starts from that end. It is scaled by
    // each axis's pitch, so distances are in mm even with unequal pitches.
    const TCellPoint point = band.EntryPoint(FromLastLineOf(id % kEndsPerBand), ForwardOf(id % kEndsPerBand));
    return {point.X * options_.PitchX, point.Y * options_.PitchY};
  }

 private:
  struct TNearest {
    double Distance2 = std::numeric_limits<double>::infinity();
    std::uint32_t End = std::numeric_limits<std::uint32_t>::max();
  };

  std::uint32_t EndCount() const { return static_cast<std::uint32_t>(bands_.size()) * kEndsPerBand; }

  std::int32_t ColumnOf(double x) const {
    return std::clamp(static_cast<std::int32_t>(std::max(0.0, x) / side_), 0, columns_ - 1);
  }
  std::int32_t RowOf(double y) const {
    return std::clamp(static_cast<std::int32_t>(std::max(0.0, y) / side_), 0, rows_ - 1);
  }
  std::size_t Bucket(std::int32_t column, std::int32_t row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
  }
  std::size_t BucketOf(const TPointMm& point) const { return Bucket(ColumnOf(point.X), RowOf(point.Y)); }

  void FillBuckets() {
    const std::size_t buckets = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    first_.assign(buckets + 1, 0);
    count_.assign(buckets, 0);
    // A counting sort: count the ends per bucket, turn the counts into first slots by prefix sums,
    // then reset the counts and place each id. Within a bucket, ids stay in ascending order.
    for (std::uint32_t id = 0; id < EndCount(); ++id) ++count_[BucketOf(PointOf(id))];
    for (std::size_t b = 0; b < buckets; ++b) first_[b + 1] = first_[b] + count_[b];
    slots_.resize(EndCount());
    slotOf_.resize(EndCount());
    std::fill(count_.begin(), count_.end(), 0);
    for (std::uint32_t id = 0; id < EndCount(); ++id) {
      const std::size_t bucket = BucketOf(PointOf(id));
      const std::uint32_t slot = first_[bucket] + count_[bucket]++;
      slots_[slot] = id;
      slotOf_[id] = slot;
    }
  }

  void Search(std::size_t bucket, const TPointMm& at, TNearest& nearest) const {
    for (std::uint32_t slot = first_[bucket]; slot < first_[bucket] + count_[bucket]; ++slot) {
      const std::uint32_t id = slots_[slot];
      const TPointMm point = PointOf(id);
      const double dx = point.X - at.X, dy = point.Y - at.Y;
      const double distance2 = dx * dx + dy * dy;
      // The lower id wins equal distances, so the winner does not depend on the order in which
      // buckets are visited.
      if (distance2 < nearest.Distance2 || (distance2 == nearest.Distance2 && id < nearest.End))
        nearest = {distance2, id};
    }
  }

  const std::vector<TBand>& bands_;
  const TBandPlanOptions& options_;
  double side_ = 1;
  std::int32_t columns_ = 1;
  std::int32_t rows_ = 1;
  std::vector<std::uint32_t> first_;   // per bucket, its first slot; one more at the end
  std::vector<std::uint32_t> count_;   // per bucket, its ends left
  std::vector<std::uint32_t> slots_;   // the ends left, bucket by bucket
  std::vector<std::uint32_t> slotOf_;  // per end, its slot
};

}  // namespace

void OrderBands(std::vector<TBand>& bands, const TBandPlanOptions& options, TCell start) {
  if (bands.empty()) return;
  std::vector<TBand> ordered;
  ordered.reserve(bands.size());
  {
    TEndGrid grid(bands, options);
    TPointMm at{(start.X + 0.5) * options.PitchX, (start.Y + 0.5) * options.PitchY};  // the start cell's middle
    // Each pass removes one band, so an end is always left for Nearest.
    while (ordered.size() < bands.size()) {
      const std::uint32_t id = grid.Nearest(at);
      TBand band = bands[id / kEndsPerBand];
      band.FromLastLine = FromLastLineOf(id % kEndsPerBand);
      band.FirstLineForward = ForwardOf(id % kEndsPerBand);
      grid.RemoveBand(id / kEndsPerBand);
      // The band's exit, worked from the chosen end, becomes the point of the next search.
      const TCellPoint exit = band.ExitPoint();
      at = {exit.X * options.PitchX, exit.Y * options.PitchY};
      ordered.push_back(band);
    }
  }
  // The block has already ended, so the grid, which refers to bands, is gone before bands is
  // replaced.
  bands = std::move(ordered);
}

}  // namespace leiterbahn

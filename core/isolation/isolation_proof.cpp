/*
 * Decides whether straight moves of a beam isolate a picture's copper, keeping worked cells as
 * bits rather than the moves. TIsolationCheck marks each stripe into two TWorkedCells grids, one
 * widened and one narrowed by kSlack, row by row through StripeAt. Finish then reads the widened
 * grid for copper that is hit and for margin cells burnt beyond reach, and the narrowed grid for
 * the pieces of unworked cells. Those pieces are built per row as runs joined by union-find,
 * together with the regions each piece holds.
 */
#include "isolation/isolation_proof.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "isolation/narrow_gaps.h"
#include "isolation/union_find.h"

namespace leiterbahn {

namespace {

// A hair, mm: far below any cell, far above the rounding of positions on a board.
constexpr double kSlack = 1e-7;

// An interval of x that is empty when Low > High, as it is by default; Include widens it to the
// hull of both intervals and ignores an empty one.
struct TInterval {
  double Low = 0;
  double High = -1;
  bool Empty() const { return Low > High; }
  void Include(TInterval other) {
    if (other.Empty()) return;
    if (Empty()) {
      *this = other;
    } else {
      Low = std::min(Low, other.Low);
      High = std::max(High, other.High);
    }
  }
};

// The x with slope * x + offset inside [low, high].
TInterval Solve(double slope, double offset, double low, double high) {
  // With a near-zero slope the value does not vary with x, so either every x qualifies (a huge
  // interval) or none does.
  if (std::abs(slope) < 1e-12) return offset >= low && offset <= high ? TInterval{-1e300, 1e300} : TInterval{};
  double a = (low - offset) / slope, b = (high - offset) / slope;
  // A negative slope reverses the bounds: slope -0.5, offset 1, low 0 and high 2 give a 2 and b
  // -2, swapped to [-2, 2].
  if (a > b) std::swap(a, b);
  return {a, b};
}

TInterval Intersection(TInterval a, TInterval b) { return {std::max(a.Low, b.Low), std::min(a.High, b.High)}; }

// This is the chord of the disc around centre at height y, and it is empty where y misses the
// disc.
TInterval DiskAt(TPicturePoint centre, double y, double radius) {
  const double dy = y - centre.Y;
  if (std::abs(dy) > radius) return {};
  const double half = std::sqrt(radius * radius - dy * dy);
  return {centre.X - half, centre.X + half};
}

// The x of the points (x, y) within radius of the stripe's way: the stripe
// is convex, so they form one interval, the hull of what the discs at both
// ends and the band along the way give.
TInterval StripeAt(const TStripe& stripe, double y, double radius) {
  TInterval covered = DiskAt(stripe.From, y, radius);
  covered.Include(DiskAt(stripe.To, y, radius));
  const double dx = stripe.To.X - stripe.From.X, dy = stripe.To.Y - stripe.From.Y;
  const double length = std::hypot(dx, dy);
  // A stripe of length 0 is just the disc at its point.
  if (length > 0) {
    const double ux = dx / length, uy = dy / length;
    const double ry = y - stripe.From.Y;
    // along = (x - From.X) * ux + ry * uy in [0, length], across = -(x - From.X) * uy + ry * ux in [-radius, radius]
    const TInterval along = Solve(ux, -stripe.From.X * ux + ry * uy, 0, length);
    const TInterval across = Solve(-uy, stripe.From.X * uy + ry * ux, -radius, radius);
    covered.Include(Intersection(along, across));
  }
  return covered;
}

struct TUnworkedRun {
  std::int32_t Begin = 0;
  std::int32_t End = 0;
  std::int32_t Piece = 0;
};

// The row's unworked runs across the whole grid, margin included. RunEnd with true skips worked
// cells to the next unworked one, and with false finds the next worked one, where the run ends.
// Each run gets a new set in pieces.
std::vector<TUnworkedRun> UnworkedRunsOf(const TWorkedCells& worked, std::int32_t row, TUnionFind& pieces) {
  std::vector<TUnworkedRun> runs;
  const std::int32_t width = worked.EndColumn();
  for (std::int32_t x = worked.FirstColumn(); x < width;) {
    const std::int32_t begin = worked.RunEnd(x, row, true);
    if (begin >= width) break;
    const std::int32_t end = worked.RunEnd(begin, row, false);
    runs.push_back({begin, end, pieces.Add()});
    x = end;
  }
  return runs;
}

// (a): copper cells a stripe comes near enough to.
void FindWorkedCopper(const TCopperRegions& regions, const TWorkedCells& worked, TIsolationProof& proof) {
  for (std::int32_t row = 0; row < regions.Height(); ++row)
    for (const TCopperRun& run : regions.RunsOf(row))
      for (std::int32_t x = run.Begin;;) {
        // Within one copper run, this jumps to the next worked cell, stops past the run, then
        // finds the next unworked cell, clipped at the run's end. Every cell counts, but only the
        // first kListed are kept.
        const std::int32_t begin = worked.RunEnd(x, row, false);
        if (begin >= run.End) break;
        const std::int32_t end = std::min(run.End, worked.RunEnd(begin, row, true));
        proof.WorkedCopperCount += end - begin;
        for (std::int32_t c = begin; c < end && proof.WorkedCopper.size() < TIsolationProof::kListed; ++c)
          proof.WorkedCopper.push_back({c, row});
        x = end;
      }
}

// (b): the pieces of cells not worked, row by row, and the regions whose
// copper lies in each; returns (piece, region) for every region of a piece
// that holds more than one, sorted.
std::vector<std::pair<std::int32_t, std::int32_t>> RegionsOfSharedPieces(const TCopperRegions& regions,
                                                                         const TWorkedCells& worked) {
  TUnionFind pieces;
  std::vector<std::pair<std::int32_t, std::int32_t>> held;  // (piece, region)
  std::vector<TUnworkedRun> above;
  for (std::int32_t row = worked.FirstRow(); row < worked.EndRow(); ++row) {
    std::vector<TUnworkedRun> runs = UnworkedRunsOf(worked, row, pieces);
    // Unworked runs of adjacent rows that overlap or meet at a corner become one piece.
    ForTouchingRuns<TUnworkedRun>(above, runs, [&](std::size_t i, std::size_t j) { pieces.Join(above[i].Piece, runs[j].Piece); });
    std::size_t u = 0;
    const bool inPicture = row >= 0 && row < regions.Height();
    for (const TCopperRun& copper : inPicture ? regions.RunsOf(row) : std::span<const TCopperRun>{}) {
      while (u < runs.size() && runs[u].End <= copper.Begin) ++u;
      for (std::size_t v = u; v < runs.size() && runs[v].Begin < copper.End; ++v)
        if (held.empty() || held.back() != std::pair{runs[v].Piece, copper.Region})
          held.emplace_back(runs[v].Piece, copper.Region);
    }
    above = std::move(runs);
  }
  // Pieces are mapped to their final sets only after all rows, because a later row can still join
  // pieces that looked apart, as the arms of a U meet at its bottom.
  for (auto& [piece, region] : held) piece = pieces.Find(piece);
  // After sorting by piece and then region, each piece's regions lie together in rising order; a
  // piece with two or more distinct regions is kept with all of them.
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  std::vector<std::pair<std::int32_t, std::int32_t>> shared;
  for (std::size_t i = 0; i < held.size();) {
    std::size_t j = i;
    while (j < held.size() && held[j].first == held[i].first) ++j;
    if (j - i > 1) shared.insert(shared.end(), held.begin() + static_cast<std::ptrdiff_t>(i), held.begin() + static_cast<std::ptrdiff_t>(j));
    i = j;
  }
  return shared;
}

void ListJoinedPairs(const TCopperRegions& regions, const std::vector<std::pair<std::int32_t, std::int32_t>>& shared,
                     double beam, TPitches pitches, TIsolationProof& proof) {
  // When no piece is shared, the narrow gaps are not computed at all.
  if (shared.empty()) return;
  std::unordered_map<std::uint64_t, TNarrowGap> gaps;
  for (const TNarrowGap& gap : NarrowGaps(regions, pitches, beam))
    gaps.emplace((static_cast<std::uint64_t>(gap.First) << 32) | static_cast<std::uint32_t>(gap.Second), gap);
  const auto centreOfFirstCell = [&](std::int32_t region) {
    const TRegionCell cell = regions.FirstCellOf(region);
    return pitches.CentreOf(cell.Column, cell.Row);
  };
  for (std::size_t i = 0; i < shared.size();) {
    std::size_t j = i;
    while (j < shared.size() && shared[j].first == shared[i].first) ++j;
    const auto count = static_cast<std::int64_t>(j - i);
    // Every pair of a piece's regions counts: 3 regions in one piece add 3 pairs, and 4 add 6.
    proof.JoinedCount += count * (count - 1) / 2;
    for (std::size_t a = i; a < j && proof.Joined.size() < TIsolationProof::kListed; ++a)
      for (std::size_t b = a + 1; b < j && proof.Joined.size() < TIsolationProof::kListed; ++b) {
        // Because shared is sorted, shared[a].second is below shared[b].second, so First is the
        // lower number. The positions default to the centres of the first cells and are replaced
        // by the gap's positions where the pair has a gap.
        TJoinedRegions joined{shared[a].second, shared[b].second, centreOfFirstCell(shared[a].second),
                              centreOfFirstCell(shared[b].second), std::nullopt};
        const auto gap = gaps.find((static_cast<std::uint64_t>(joined.First) << 32) | static_cast<std::uint32_t>(joined.Second));
        if (gap != gaps.end()) {
          joined.FirstAt = gap->second.FirstAt;
          joined.SecondAt = gap->second.SecondAt;
          joined.Gap = gap->second.Width;
        }
        proof.Joined.push_back(joined);
      }
    i = j;
  }
}

// The copper nearest each edge of the picture, within `depth` cells of it:
// for a point beyond an edge, the copper cell of a column (or row) nearest
// it is the one nearest that edge.
struct TEdgeCopper {
  static constexpr std::int32_t kNone = -1;
  std::vector<std::int32_t> Top, Bottom;  // by column: the row
  std::vector<std::int32_t> Left, Right;  // by row: the column
};

// Rows go down, so Top keeps each column's first copper row within depthRows, while Bottom is
// overwritten until it holds the last. Left and Right take a row's first and last copper cell when
// it lies within depthColumns of its edge.
TEdgeCopper EdgeCopperOf(const TCopperRegions& regions, std::int32_t depthColumns, std::int32_t depthRows) {
  const std::int32_t width = regions.Width(), height = regions.Height();
  TEdgeCopper edges{std::vector<std::int32_t>(static_cast<std::size_t>(width), TEdgeCopper::kNone),
                    std::vector<std::int32_t>(static_cast<std::size_t>(width), TEdgeCopper::kNone),
                    std::vector<std::int32_t>(static_cast<std::size_t>(height), TEdgeCopper::kNone),
                    std::vector<std::int32_t>(static_cast<std::size_t>(height), TEdgeCopper::kNone)};
  for (std::int32_t row = 0; row < height; ++row) {
    const std::span<const TCopperRun> runs = regions.RunsOf(row);
    if (runs.empty()) continue;
    const auto r = static_cast<std::size_t>(row);
    if (runs.front().Begin < depthColumns) edges.Left[r] = runs.front().Begin;
    if (runs.back().End > width - depthColumns) edges.Right[r] = runs.back().End - 1;
    if (row < depthRows)
      for (const TCopperRun& run : runs)
        for (std::int32_t c = run.Begin; c < run.End; ++c)
          if (edges.Top[static_cast<std::size_t>(c)] == TEdgeCopper::kNone) edges.Top[static_cast<std::size_t>(c)] = row;
    if (row >= height - depthRows)
      for (const TCopperRun& run : runs)
        for (std::int32_t c = run.Begin; c < run.End; ++c) edges.Bottom[static_cast<std::size_t>(c)] = row;
  }
  return edges;
}

// The distance in mm from the centre of cell (column, row) to the square of cell (x, y).
double DistanceToCell(std::int32_t column, std::int32_t row, std::int32_t x, std::int32_t y, TPitches pitches) {
  // Cells |column - x| apart leave that many pitches less half a cell between the centre and the
  // square; for example, column -2, x 0 and pitch 0.1 give 0.15 mm.
  const double dx = std::max(0.0, (std::abs(column - x) - 0.5) * pitches.X);
  const double dy = std::max(0.0, (std::abs(row - y) - 0.5) * pitches.Y);
  return std::hypot(dx, dy);
}

// (c): margin cells worked farther than the reach from every copper cell.
void FindWorkedBeyondReach(const TCopperRegions& regions, const TWorkedCells& worked, TProofMargin margin,
                           TPitches pitches, TIsolationProof& proof) {
  // FirstColumn and FirstRow are both 0 only without any margin, and then no worked cell lies
  // outside the picture.
  if (worked.FirstColumn() == 0 && worked.FirstRow() == 0) return;
  // Reach is widened by a relative and an absolute hair, so rounding never reports a cell lying at
  // the reach itself.
  const double reach = margin.Reach * (1 + 1e-9) + kSlack;
  // Copper deeper than this is beyond reach of every margin cell. For example, reach 0.25 and
  // pitch 0.1 give ceil(2.5...) + 1 = 4 columns, and the cap keeps the conversion to int in range.
  const auto depthColumns = static_cast<std::int32_t>(std::min(std::ceil(reach / pitches.X) + 1, 1e6));
  const auto depthRows = static_cast<std::int32_t>(std::min(std::ceil(reach / pitches.Y) + 1, 1e6));
  const TEdgeCopper edges = EdgeCopperOf(regions, depthColumns, depthRows);
  const std::int32_t width = regions.Width(), height = regions.Height();
  // Beyond the top or bottom edge the columns nearby, beside the picture the rows.
  const auto reached = [&](std::int32_t column, std::int32_t row) {
    const bool above = row < 0, below = row >= height;
    if (above || below) {
      const std::vector<std::int32_t>& nearest = above ? edges.Top : edges.Bottom;
      for (std::int32_t x = std::max(0, column - depthColumns); x <= std::min(width - 1, column + depthColumns); ++x) {
        const std::int32_t y = nearest[static_cast<std::size_t>(x)];
        if (y != TEdgeCopper::kNone && DistanceToCell(column, row, x, y, pitches) <= reach) return true;
      }
      return false;
    }
    const std::vector<std::int32_t>& nearest = column < 0 ? edges.Left : edges.Right;
    for (std::int32_t y = std::max(0, row - depthRows); y <= std::min(height - 1, row + depthRows); ++y) {
      const std::int32_t x = nearest[static_cast<std::size_t>(y)];
      if (x != TEdgeCopper::kNone && DistanceToCell(column, row, x, y, pitches) <= reach) return true;
    }
    return false;
  };
  const auto findIn = [&](std::int32_t row, std::int32_t from, std::int32_t to) {
    for (std::int32_t x = from; x < to;) {
      // begin is the next worked column and end the next unworked one, both clipped at to; when no
      // worked cell remains, both reach to and the loop ends.
      const std::int32_t begin = std::min(to, worked.RunEnd(x, row, false));
      const std::int32_t end = std::min(to, worked.RunEnd(begin, row, true));
      for (std::int32_t c = begin; c < end; ++c) {
        if (reached(c, row)) continue;
        ++proof.WorkedOutsideCount;
        if (proof.WorkedOutside.size() < TIsolationProof::kListed) proof.WorkedOutside.push_back({c, row});
      }
      x = end;
    }
  };
  for (std::int32_t row = worked.FirstRow(); row < worked.EndRow(); ++row) {
    // Rows outside the picture are margin throughout, while picture rows are margin only left of
    // column 0 and from width on.
    if (row < 0 || row >= height) {
      findIn(row, worked.FirstColumn(), worked.EndColumn());
    } else {
      findIn(row, worked.FirstColumn(), 0);
      findIn(row, width, worked.EndColumn());
    }
  }
}

}  // namespace

// Each point joins the next, and the last joins back to the first; a ring of one point gives one
// stripe of length 0, and an empty ring gives none.
std::vector<TStripe> StripesOf(const std::vector<TIsolationRing>& rings) {
  std::vector<TStripe> stripes;
  for (const TIsolationRing& ring : rings)
    for (std::size_t i = 0; i < ring.Points.size(); ++i)
      stripes.push_back({ring.Points[i], ring.Points[(i + 1) % ring.Points.size()]});
  return stripes;
}

// Each row starts at a word boundary and takes wordsPerRow_ words. The initialisers read width_,
// height_ and wordsPerRow_, which works because these are declared before the members that use
// them.
TWorkedCells::TWorkedCells(std::int32_t width, std::int32_t height, double beam, double slack, TPitches pitches,
                           std::int32_t marginColumns, std::int32_t marginRows)
    : width_(width + 2 * marginColumns),
      height_(height + 2 * marginRows),
      marginColumns_(marginColumns),
      marginRows_(marginRows),
      halfWidth_(beam / 2 + slack),
      pitches_(pitches),
      wordsPerRow_((static_cast<std::size_t>(width_) + 63) / 64),
      bits_(wordsPerRow_ * static_cast<std::size_t>(height_), 0) {}

void TWorkedCells::Mark(const TStripe& picture) {
  // On the grid, whose cell 0 is the margin's first.
  const TPicturePoint shift{marginColumns_ * pitches_.X, marginRows_ * pitches_.Y};
  const TStripe stripe{{picture.From.X + shift.X, picture.From.Y + shift.Y}, {picture.To.X + shift.X, picture.To.Y + shift.Y}};
  const double halfWidth = halfWidth_;
  const TPitches pitches = pitches_;
  // A cell is worked where its centre, at (row + 0.5) * pitch, is covered. For example, pitch 0.1
  // and top 0.23 give a first row of ceil(1.8) = 2, whose centre 0.25 is the first at or below the
  // top.
  const double top = std::min(stripe.From.Y, stripe.To.Y) - halfWidth;
  const double bottom = std::max(stripe.From.Y, stripe.To.Y) + halfWidth;
  const auto firstRow = std::max(0.0, std::ceil(top / pitches.Y - 0.5));
  const auto lastRow = std::min(height_ - 1.0, std::floor(bottom / pitches.Y - 0.5));
  for (auto row = static_cast<std::int32_t>(firstRow); row <= lastRow; ++row) {
    const TInterval covered = StripeAt(stripe, (row + 0.5) * pitches.Y, halfWidth);
    if (covered.Empty()) continue;
    // Columns are rounded the same way and clamped to the grid, so a stripe beyond the grid leaves
    // first above last and marks nothing.
    const double first = std::max(0.0, std::ceil(covered.Low / pitches.X - 0.5));
    const double last = std::min(width_ - 1.0, std::floor(covered.High / pitches.X - 0.5));
    if (first <= last)
      MarkColumns(row - marginRows_, static_cast<std::int32_t>(first) - marginColumns_,
                  static_cast<std::int32_t>(last) - marginColumns_);
  }
}

void TWorkedCells::MarkColumns(std::int32_t row, std::int32_t first, std::int32_t last) {
  const std::size_t begin = BitOf(first, row), end = BitOf(last, row) + 1;
  for (std::size_t bit = begin; bit < end;) {
    const std::size_t inWord = std::min<std::size_t>(64 - bit % 64, end - bit);
    // A full word is handled separately because shifting by 64 is undefined. For example, bits 60
    // to 69 set 0xF << 60 in one word and then 0x3F in the next.
    const std::uint64_t mask = (inWord == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << inWord) - 1) << (bit % 64);
    bits_[bit / 64] |= mask;
    bit += inWord;
  }
}

// This needs a row inside the grid and a column at or above FirstColumn(); columns at or past the
// grid's end give EndColumn().
std::int32_t TWorkedCells::RunEnd(std::int32_t pictureColumn, std::int32_t pictureRow, bool worked) const {
  const std::int32_t column = pictureColumn + marginColumns_;
  if (column >= width_) return EndColumn();
  const std::uint64_t* words = bits_.data() + wordsPerRow_ * static_cast<std::size_t>(pictureRow + marginRows_);
  const std::uint64_t flip = worked ? ~std::uint64_t{0} : 0;  // bits set where a cell differs
  auto word = static_cast<std::size_t>(column) / 64;
  std::uint64_t differ = (words[word] ^ flip) & (~std::uint64_t{0} << (static_cast<unsigned>(column) % 64));
  while (differ == 0) {
    if (++word == wordsPerRow_) return EndColumn();
    differ = words[word] ^ flip;
  }
  // Padding bits past width_ in the last word are 0, and they differ when an unworked cell is
  // sought, so the result is clamped to the grid's width.
  const std::int32_t end =
      std::min<std::int32_t>(width_, static_cast<std::int32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(differ))));
  return end - marginColumns_;
}

// The regions are held by reference and must outlive the check. The two grids differ only in the
// sign of kSlack.
TIsolationCheck::TIsolationCheck(const TCopperRegions& regions, double beam, TPitches pitches, TProofMargin margin)
    : regions_(regions),
      beam_(beam),
      pitches_(pitches),
      margin_(margin),
      widened_(regions.Width(), regions.Height(), beam, kSlack, pitches, margin.Columns, margin.Rows),
      narrowed_(regions.Width(), regions.Height(), beam, -kSlack, pitches, margin.Columns, margin.Rows) {}

// Every stripe goes into both grids, since (a) and (c) read the widened grid and (b) the narrowed
// one.
void TIsolationCheck::Add(const TStripe& stripe) {
  widened_.Mark(stripe);
  narrowed_.Mark(stripe);
}

// The three checks fill separate fields of the proof, and Finish leaves the grids unchanged, so
// more stripes can still be added.
TIsolationProof TIsolationCheck::Finish() const {
  TIsolationProof proof;
  FindWorkedCopper(regions_, widened_, proof);
  ListJoinedPairs(regions_, RegionsOfSharedPieces(regions_, narrowed_), beam_, pitches_, proof);
  FindWorkedBeyondReach(regions_, widened_, margin_, pitches_, proof);
  return proof;
}

TIsolationProof ProveIsolation(const TCopperRegions& regions, std::span<const TStripe> stripes, double beam,
                               TPitches pitches, TProofMargin margin) {
  TIsolationCheck check(regions, beam, pitches, margin);
  for (const TStripe& stripe : stripes) check.Add(stripe);
  return check.Finish();
}

}  // namespace leiterbahn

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
  if (std::abs(slope) < 1e-12) return offset >= low && offset <= high ? TInterval{-1e300, 1e300} : TInterval{};
  double a = (low - offset) / slope, b = (high - offset) / slope;
  if (a > b) std::swap(a, b);
  return {a, b};
}

TInterval Intersection(TInterval a, TInterval b) { return {std::max(a.Low, b.Low), std::min(a.High, b.High)}; }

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

std::vector<TUnworkedRun> UnworkedRunsOf(const TWorkedCells& worked, std::int32_t row, std::int32_t width,
                                         TUnionFind& pieces) {
  std::vector<TUnworkedRun> runs;
  for (std::int32_t x = 0; x < width;) {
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
  for (std::int32_t row = 0; row < regions.Height(); ++row) {
    std::vector<TUnworkedRun> runs = UnworkedRunsOf(worked, row, regions.Width(), pieces);
    ForTouchingRuns<TUnworkedRun>(above, runs, [&](std::size_t i, std::size_t j) { pieces.Join(above[i].Piece, runs[j].Piece); });
    std::size_t u = 0;
    for (const TCopperRun& copper : regions.RunsOf(row)) {
      while (u < runs.size() && runs[u].End <= copper.Begin) ++u;
      for (std::size_t v = u; v < runs.size() && runs[v].Begin < copper.End; ++v)
        if (held.empty() || held.back() != std::pair{runs[v].Piece, copper.Region})
          held.emplace_back(runs[v].Piece, copper.Region);
    }
    above = std::move(runs);
  }
  for (auto& [piece, region] : held) piece = pieces.Find(piece);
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
    proof.JoinedCount += count * (count - 1) / 2;
    for (std::size_t a = i; a < j && proof.Joined.size() < TIsolationProof::kListed; ++a)
      for (std::size_t b = a + 1; b < j && proof.Joined.size() < TIsolationProof::kListed; ++b) {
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

}  // namespace

std::vector<TStripe> StripesOf(const std::vector<TIsolationRing>& rings) {
  std::vector<TStripe> stripes;
  for (const TIsolationRing& ring : rings)
    for (std::size_t i = 0; i < ring.Points.size(); ++i)
      stripes.push_back({ring.Points[i], ring.Points[(i + 1) % ring.Points.size()]});
  return stripes;
}

TWorkedCells::TWorkedCells(std::int32_t width, std::int32_t height, std::span<const TStripe> stripes, double beam,
                           double slack, TPitches pitches)
    : width_(width),
      height_(height),
      wordsPerRow_((static_cast<std::size_t>(width) + 63) / 64),
      bits_(wordsPerRow_ * static_cast<std::size_t>(height), 0) {
  for (const TStripe& stripe : stripes) MarkStripe(stripe, beam / 2 + slack, pitches);
}

void TWorkedCells::MarkStripe(const TStripe& stripe, double halfWidth, TPitches pitches) {
  const double top = std::min(stripe.From.Y, stripe.To.Y) - halfWidth;
  const double bottom = std::max(stripe.From.Y, stripe.To.Y) + halfWidth;
  const auto firstRow = std::max(0.0, std::ceil(top / pitches.Y - 0.5));
  const auto lastRow = std::min(height_ - 1.0, std::floor(bottom / pitches.Y - 0.5));
  for (auto row = static_cast<std::int32_t>(firstRow); row <= lastRow; ++row) {
    const TInterval covered = StripeAt(stripe, (row + 0.5) * pitches.Y, halfWidth);
    if (covered.Empty()) continue;
    const double first = std::max(0.0, std::ceil(covered.Low / pitches.X - 0.5));
    const double last = std::min(width_ - 1.0, std::floor(covered.High / pitches.X - 0.5));
    if (first <= last) MarkColumns(row, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
  }
}

void TWorkedCells::MarkColumns(std::int32_t row, std::int32_t first, std::int32_t last) {
  const std::size_t begin = BitOf(first, row), end = BitOf(last, row) + 1;
  for (std::size_t bit = begin; bit < end;) {
    const std::size_t inWord = std::min<std::size_t>(64 - bit % 64, end - bit);
    const std::uint64_t mask = (inWord == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << inWord) - 1) << (bit % 64);
    bits_[bit / 64] |= mask;
    bit += inWord;
  }
}

std::int32_t TWorkedCells::RunEnd(std::int32_t column, std::int32_t row, bool worked) const {
  if (column >= width_) return width_;
  const std::uint64_t* words = bits_.data() + wordsPerRow_ * static_cast<std::size_t>(row);
  const std::uint64_t flip = worked ? ~std::uint64_t{0} : 0;  // bits set where a cell differs
  auto word = static_cast<std::size_t>(column) / 64;
  std::uint64_t differ = (words[word] ^ flip) & (~std::uint64_t{0} << (static_cast<unsigned>(column) % 64));
  while (differ == 0) {
    if (++word == wordsPerRow_) return width_;
    differ = words[word] ^ flip;
  }
  return std::min<std::int32_t>(width_, static_cast<std::int32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(differ))));
}

TIsolationProof ProveIsolation(const TCopperRegions& regions, std::span<const TStripe> stripes, double beam,
                               TPitches pitches) {
  TIsolationProof proof;
  FindWorkedCopper(regions, TWorkedCells(regions.Width(), regions.Height(), stripes, beam, kSlack, pitches), proof);
  const auto shared =
      RegionsOfSharedPieces(regions, TWorkedCells(regions.Width(), regions.Height(), stripes, beam, -kSlack, pitches));
  ListJoinedPairs(regions, shared, beam, pitches, proof);
  return proof;
}

}  // namespace leiterbahn

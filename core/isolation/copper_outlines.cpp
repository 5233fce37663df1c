#include "isolation/copper_outlines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace leiterbahn {

namespace {

struct TStep {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TStep&) const = default;
};

constexpr TStep kRight{1, 0}, kDown{0, 1}, kLeft{-1, 0}, kUp{0, -1};

// Walks the boundary from corner to corner of the cells. An edge is walked
// with copper on its right as the numbers run (x to the right, y down): the
// top edge of copper to the right, its right edge down, and so on, which
// makes outer boundaries of positive area and holes of negative.
class TBoundaryWalker {
 public:
  TBoundaryWalker(const TClassedPicture& classes, TPitches pitches)
      : classes_(classes),
        pitches_(pitches),
        wordsPerRow_((static_cast<std::size_t>(classes.Width()) + 63) / 64),
        walkedTop_(wordsPerRow_ * static_cast<std::size_t>(classes.Height()), 0) {}

  bool Copper(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && x < classes_.Width() && y < classes_.Height() &&
           (classes_.RowWords(y)[static_cast<std::size_t>(x) / 64] >> (static_cast<unsigned>(x) % 64)) & 1u;
  }
  // The bits of word word of row y whose copper cells' top edges start a
  // boundary not yet walked: free above, not walked, inside the picture.
  std::uint64_t NewBoundaryStarts(std::int32_t y, std::size_t word) const {
    std::uint64_t starts = classes_.RowWords(y)[word] & ~walkedTop_[wordsPerRow_ * static_cast<std::size_t>(y) + word];
    if (y > 0) starts &= ~classes_.RowWords(y - 1)[word];
    const std::size_t pastWidth = static_cast<std::size_t>(classes_.Width()) - word * 64;
    return pastWidth >= 64 ? starts : starts & ((std::uint64_t{1} << pastWidth) - 1);
  }

  // The boundary through the top edge of cell (x, y), walked to the right
  // first; straight pieces along a row in one step.
  ClipperLib::Path Walk(std::int32_t x, std::int32_t y) {
    ClipperLib::Path path;
    const TStep start{x, y};
    TStep at = start;
    TStep direction = kRight;
    path.push_back(Corner(at));
    for (;;) {
      if (direction == kRight) {
        at.X = StraightRightEnd(at, start);
      } else if (direction == kLeft) {
        at.X = StraightLeftEnd(at);
      } else {
        at.Y += direction.Y;
      }
      const TStep next = NextDirection(at, direction);
      if (at == start && next == kRight) break;
      if (next != direction) path.push_back(Corner(at));
      direction = next;
    }
    return path;
  }

 private:
  // Walking right from corner at along the top edges of copper cells with
  // free cells above (marked as walked), the corner where the way turns, or
  // the start.
  std::int32_t StraightRightEnd(TStep at, TStep start) {
    const std::int32_t width = classes_.Width();
    std::int32_t end = classes_.Row(at.Y).RunEnd(at.X + 1, width, TPixelClass::Copper);
    if (at.Y > 0) end = std::min(end, classes_.Row(at.Y - 1).RunEnd(at.X + 1, width, TPixelClass::Free));
    if (start.Y == at.Y && start.X > at.X) end = std::min(end, start.X);
    MarkWalkedTops(at.Y, at.X, end);
    return end;
  }
  // Walking left from corner at along the bottom edges of copper cells with
  // free cells below, the corner where the way turns.
  std::int32_t StraightLeftEnd(TStep at) const {
    std::int32_t begin = RunBegin(at.Y - 1, at.X - 1, true);
    if (at.Y < classes_.Height()) begin = std::max(begin, RunBegin(at.Y, at.X - 1, false));
    return begin;
  }
  // The first column of the run of cells of row y, all copper or all free,
  // that reaches from there to column x.
  std::int32_t RunBegin(std::int32_t y, std::int32_t x, bool copper) const {
    const std::uint64_t* words = classes_.RowWords(y);
    const std::uint64_t flip = copper ? ~std::uint64_t{0} : 0;  // bits set where a cell differs
    auto word = static_cast<std::size_t>(x) / 64;
    std::uint64_t differ = (words[word] ^ flip) & (~std::uint64_t{0} >> (63 - static_cast<unsigned>(x) % 64));
    while (differ == 0) {
      if (word == 0) return 0;
      differ = words[--word] ^ flip;
    }
    return static_cast<std::int32_t>(word * 64 + 64 - static_cast<std::size_t>(std::countl_zero(differ)));
  }

  // The edge that leaves corner at, arriving in direction: the cells
  // around the corner allow one, or two where copper touches at the corner
  // only, and then the walk turns against the corners of single cells, from
  // the one copper cell to the other.
  TStep NextDirection(TStep at, TStep arriving) const {
    const bool nw = Copper(at.X - 1, at.Y - 1), ne = Copper(at.X, at.Y - 1);
    const bool sw = Copper(at.X - 1, at.Y), se = Copper(at.X, at.Y);
    TStep ways[2];
    int count = 0;
    if (se && !ne) ways[count++] = kRight;
    if (sw && !se) ways[count++] = kDown;
    if (nw && !sw) ways[count++] = kLeft;
    if (ne && !nw) ways[count++] = kUp;
    if (count == 1) return ways[0];
    const auto turn = [&](TStep out) { return arriving.X * out.Y - arriving.Y * out.X; };
    return turn(ways[0]) < 0 ? ways[0] : ways[1];
  }

  ClipperLib::IntPoint Corner(TStep at) const {
    return {static_cast<ClipperLib::cInt>(std::llround(at.X * pitches_.X * kUnitsPerMm)),
            static_cast<ClipperLib::cInt>(std::llround(at.Y * pitches_.Y * kUnitsPerMm))};
  }
  // Marks the top edges of cells begin ... end - 1 of row y as walked.
  void MarkWalkedTops(std::int32_t y, std::int32_t begin, std::int32_t end) {
    std::uint64_t* row = walkedTop_.data() + wordsPerRow_ * static_cast<std::size_t>(y);
    for (auto bit = static_cast<std::size_t>(begin); bit < static_cast<std::size_t>(end);) {
      const std::size_t inWord = std::min<std::size_t>(64 - bit % 64, static_cast<std::size_t>(end) - bit);
      row[bit / 64] |= (inWord == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << inWord) - 1) << (bit % 64);
      bit += inWord;
    }
  }

  const TClassedPicture& classes_;
  TPitches pitches_;
  std::size_t wordsPerRow_;
  std::vector<std::uint64_t> walkedTop_;  // a bit per cell: its top edge has been walked
};

}  // namespace

// Every boundary, outer or hole, has top edges of copper cells, walked to
// the right; the scan starts a walk at each one that no walk has passed.
ClipperLib::Paths CopperOutlines(const TClassedPicture& classes, TPitches pitches) {
  TBoundaryWalker walker(classes, pitches);
  ClipperLib::Paths outlines;
  const std::size_t words = (static_cast<std::size_t>(classes.Width()) + 63) / 64;
  for (std::int32_t y = 0; y < classes.Height(); ++y)
    for (std::size_t word = 0; word < words; ++word)
      for (std::uint64_t starts = walker.NewBoundaryStarts(y, word); starts != 0;) {
        const auto bit = static_cast<unsigned>(std::countr_zero(starts));
        outlines.push_back(walker.Walk(static_cast<std::int32_t>(word * 64 + bit), y));
        starts = walker.NewBoundaryStarts(y, word) & (bit == 63 ? 0 : ~std::uint64_t{0} << (bit + 1));
      }
  return outlines;
}

}  // namespace leiterbahn

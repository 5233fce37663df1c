#include "isolation/copper_outlines.h"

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
           classes_.Row(y).At(x) == TPixelClass::Copper;
  }
  // Whether the top edge of copper cell (x, y) starts a boundary not yet walked.
  bool StartsNewBoundary(std::int32_t x, std::int32_t y) const { return !Copper(x, y - 1) && !WalkedTop(x, y); }

  // The boundary through the top edge of cell (x, y), walked to the right first.
  ClipperLib::Path Walk(std::int32_t x, std::int32_t y) {
    ClipperLib::Path path;
    TStep at{x, y};
    TStep direction = kRight;
    path.push_back(Corner(at));
    for (;;) {
      if (direction == kRight) MarkWalkedTop(at.X, at.Y);
      at = {at.X + direction.X, at.Y + direction.Y};
      const TStep next = NextDirection(at, direction);
      if (at == TStep{x, y} && next == kRight) break;
      if (next != direction) path.push_back(Corner(at));
      direction = next;
    }
    return path;
  }

 private:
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
  std::size_t BitOf(std::int32_t x, std::int32_t y) const {
    return wordsPerRow_ * static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x);
  }
  bool WalkedTop(std::int32_t x, std::int32_t y) const {
    const std::size_t bit = BitOf(x, y);
    return (walkedTop_[bit / 64] >> (bit % 64)) & 1u;
  }
  void MarkWalkedTop(std::int32_t x, std::int32_t y) {
    const std::size_t bit = BitOf(x, y);
    walkedTop_[bit / 64] |= std::uint64_t{1} << (bit % 64);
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
  for (std::int32_t y = 0; y < classes.Height(); ++y) {
    const TClassedRow row = classes.Row(y);
    for (std::int32_t x = 0; x < classes.Width();) {
      const TPixelClass runClass = row.At(x);
      const std::int32_t end = row.RunEnd(x, classes.Width(), runClass);
      if (runClass == TPixelClass::Copper)
        for (; x < end; ++x)
          if (walker.StartsNewBoundary(x, y)) outlines.push_back(walker.Walk(x, y));
      x = end;
    }
  }
  return outlines;
}

}  // namespace leiterbahn

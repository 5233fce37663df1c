#include "picture/line_interval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/cell_rows.h"

namespace leiterbahn {
namespace {

using testing_support::ClassesOf;
using testing_support::RandomRuns;
using testing_support::RowsOf;
using testing_support::TRows;

struct TSmallCase {
  std::string Name;
  TRows Picture;
  double PitchX, PitchY, Interval;
  TRows Expected;
  std::int64_t Lost, Gained;
};

// Pictures small enough to check by eye.
TEST(LineInterval, ResamplesSmallPicturesByTheMajorityOfTheirCells) {
  const std::vector<TSmallCase> cases = {
      // Blocks of 2 x 2: three of four copper, none, one of four, and a tie (copper).
      {"two by two", {"##..", "#...", "....", ".###"}, 0.5, 0.5, 1, {"#.", ".#"}, 1, 3},
      // Centres at 0.5, 1.5 (cell 0) and 2.5 (cell 1 alone), 3 mm covered by two cells.
      {"uneven", {"##.", ".#.", "..#"}, 1, 1, 2, {"#.", ".#"}, 0, 1},
      // Five columns need three cells, the last of which owns one column: two ties and one copper.
      {"last cell owns less", {"#.#.#"}, 1, 1, 2, {"###"}, 0, 2},
      // Finer than the pitch: each picture cell becomes two by two.
      {"finer", {"#.", ".#"}, 1, 1, 0.5, {"##..", "##..", "..##", "..##"}, 0, 0},
      // Columns in pairs, rows one by one.
      {"unequal pitches", {"#.##", "#..."}, 0.5, 1, 1, {"##", "#."}, 0, 2},
      // Finer than the pitch across but not down: each column's cells read the column under their centre.
      {"finer across only", {"#.", "##", "..", ".."}, 1, 0.25, 0.5, {"####", "...."}, 0, 1},
      {"blank", {"....", "...."}, 1, 1, 2, {".."}, 0, 0},
  };
  for (const TSmallCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TIntervalPicture result = ResampleToInterval(ClassesOf(c.Picture), c.PitchX, c.PitchY, c.Interval);
    EXPECT_EQ(RowsOf(result.Classes), c.Expected);
    EXPECT_EQ(result.CopperLost, c.Lost);
    EXPECT_EQ(result.CopperGained, c.Gained);
  }
}

// The rule cell by cell, read pixel by pixel.
TIntervalPicture ResampledCellByCell(const TClassedPicture& classes, double pitchX, double pitchY, double interval) {
  const auto cellOf = [&](std::int32_t c, double pitch) {
    return static_cast<std::int32_t>(std::floor((c + 0.5) * pitch / interval));
  };
  const auto count = [&](std::int32_t cells, double pitch) {
    if (cells == 0) return 0;
    return std::max(static_cast<std::int32_t>(std::ceil(cells * pitch / interval - 1e-9)), cellOf(cells - 1, pitch) + 1);
  };
  // The picture cells of interval cell j: those whose centres fall in it, or the one under its centre.
  const auto owned = [&](std::int32_t j, std::int32_t cells, double pitch) {
    std::vector<std::int32_t> own;
    for (std::int32_t c = 0; c < cells; ++c)
      if (cellOf(c, pitch) == j) own.push_back(c);
    if (own.empty())
      own.push_back(std::clamp(static_cast<std::int32_t>(std::floor((j + 0.5) * interval / pitch)), 0, cells - 1));
    return own;
  };
  const std::int32_t width = count(classes.Width(), pitchX), height = count(classes.Height(), pitchY);
  std::vector<std::vector<bool>> copper(static_cast<std::size_t>(height), std::vector<bool>(static_cast<std::size_t>(width)));
  TRows rows;
  for (std::int32_t i = 0; i < height; ++i) {
    std::string row;
    for (std::int32_t j = 0; j < width; ++j) {
      std::int64_t cells = 0, copperCells = 0;
      for (const std::int32_t y : owned(i, classes.Height(), pitchY))
        for (const std::int32_t x : owned(j, classes.Width(), pitchX)) {
          ++cells;
          copperCells += classes.Row(y).At(x) == TPixelClass::Copper;
        }
      copper[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = 2 * copperCells >= cells;
      row += 2 * copperCells >= cells ? '#' : '.';
    }
    rows.push_back(row);
  }
  TIntervalPicture result;
  result.Classes = ClassesOf(rows);
  for (std::int32_t y = 0; y < classes.Height(); ++y)
    for (std::int32_t x = 0; x < classes.Width(); ++x) {
      const bool isCopper = classes.Row(y).At(x) == TPixelClass::Copper;
      const bool after = copper[static_cast<std::size_t>(cellOf(y, pitchY))][static_cast<std::size_t>(cellOf(x, pitchX))];
      result.CopperLost += isCopper && !after;
      result.CopperGained += !isCopper && after;
    }
  return result;
}

// The fast path (runs found a word at a time) gives the rule's cells and
// counts on pictures with runs across words, coarser, finer and unequal.
TEST(LineInterval, AgreesWithTheRuleCellByCell) {
  struct TScale {
    double PitchX, PitchY, Interval;
  };
  const std::vector<TScale> scales = {{0.021167, 0.021167, 0.08}, {0.05, 0.05, 0.05}, {0.1, 0.1, 0.03},
                                      {0.05, 0.1, 0.12},          {1, 1, 3},          {0.3, 0.7, 0.5}};
  for (const std::int32_t maxRun : {3, 90}) {
    const TClassedPicture classes = ClassesOf(RandomRuns(203, 37, maxRun, static_cast<unsigned>(maxRun)));
    for (const TScale& s : scales) {
      SCOPED_TRACE(testing::Message() << s.PitchX << " x " << s.PitchY << " at " << s.Interval << ", runs to " << maxRun);
      const TIntervalPicture fast = ResampleToInterval(classes, s.PitchX, s.PitchY, s.Interval);
      const TIntervalPicture slow = ResampledCellByCell(classes, s.PitchX, s.PitchY, s.Interval);
      EXPECT_EQ(RowsOf(fast.Classes), RowsOf(slow.Classes));
      EXPECT_EQ(fast.CopperLost, slow.CopperLost);
      EXPECT_EQ(fast.CopperGained, slow.CopperGained);
    }
  }
}

TEST(LineInterval, TheIntervalOfThePitchKeepsThePicture) {
  const TRows rows = RandomRuns(130, 20, 40, 7);
  const TIntervalPicture same = ResampleToInterval(ClassesOf(rows), 0.05, 0.05, 0.05);
  EXPECT_EQ(RowsOf(same.Classes), rows);
  EXPECT_EQ(same.CopperLost, 0);
  EXPECT_EQ(same.CopperGained, 0);
}

TEST(LineInterval, RefusesPitchesAndIntervalsThatAreNotAboveZero) {
  const TClassedPicture classes = ClassesOf({"#."});
  for (const double bad : {0.0, -0.1, std::nan(""), HUGE_VAL}) {
    EXPECT_THROW(ResampleToInterval(classes, bad, 1, 1), std::invalid_argument);
    EXPECT_THROW(ResampleToInterval(classes, 1, bad, 1), std::invalid_argument);
    EXPECT_THROW(ResampleToInterval(classes, 1, 1, bad), std::invalid_argument);
  }
  EXPECT_THROW(ResampleToInterval(classes, 1, 1, 1e-12), std::invalid_argument);  // too many cells
}

}  // namespace
}  // namespace leiterbahn

#include "raster/band_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pcb_drawing.h"
#include "raster/band_plan_bridges.h"
#include "raster/band_plan_cursor.h"
#include "support/cell_rows.h"

namespace leiterbahn {
namespace {

using testing_support::ClassesOf;
using testing_support::RandomRuns;
using testing_support::TRows;

TRows Blank(std::int32_t width, std::int32_t height) {
  return TRows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
}

TRows Generated(std::int32_t width, std::int32_t height, const std::function<bool(std::int32_t, std::int32_t)>& copper) {
  TRows rows = Blank(width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      if (copper(x, y)) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
  return rows;
}

TRows QuarterTurned(const TRows& rows) {
  const auto height = static_cast<std::int32_t>(rows.size());
  const auto width = static_cast<std::int32_t>(rows[0].size());
  return Generated(height, width, [&](std::int32_t x, std::int32_t y) {
    return rows[static_cast<std::size_t>(height - 1 - x)][static_cast<std::size_t>(y)] == '#';
  });
}

// A square spiral of copper one cell wide, a free cell between its turns:
// three legs across the whole side, then pairs of legs two cells shorter.
TRows Spiral(std::int32_t side) {
  TRows rows = Blank(side, side);
  std::vector<std::int32_t> legs(3, side - 1);
  for (std::int32_t length = side - 3; length > 0; length -= 2) legs.insert(legs.end(), 2, length);
  std::int32_t x = 0, y = 0, dx = 1, dy = 0;
  rows[0][0] = '#';
  for (const std::int32_t length : legs) {
    for (std::int32_t i = 0; i < length; ++i) {
      x += dx;
      y += dy;
      rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
    }
    dx = -std::exchange(dy, dx);  // a right turn, rows growing downwards
  }
  return rows;
}

TRows DrawnBoard() {
  const TBitmap24 board = demo::DrawPcbBoard(472, 756, 120, 1);  // 100 x 160 mm at 120 dpi
  const TPixelClassifier classes(128);
  return Generated(board.Width(), board.Height(),
                   [&](std::int32_t x, std::int32_t y) { return classes.At(board.Row(y), x) == TPixelClass::Copper; });
}

struct TWalk {
  std::int64_t Strokes = 0;
  std::int64_t StrokesAlongY = 0;
};

double Distance(const TCellPoint& a, const TCellPoint& b, const TBandPlanOptions& options) {
  return std::hypot((a.X - b.X) * options.PitchX, (a.Y - b.Y) * options.PitchY);
}

// Walks the plan and checks what every plan must be: one travel before each
// band, from where the machine stands to the nearest end of a band left
// (where the strokes start and end, from the middle of cell 0, 0);
// then the band's lines, neighbours touching, each the other way than the
// last; and the strokes cover each copper cell once and no free cell.
TWalk WalkAndCheck(const TRows& rows, const TBandPlanOptions& options = {}) {
  const TClassedPicture classes = ClassesOf(rows);
  const TBandPlan plan = PlanBands(classes, options);
  std::vector<int> worked(rows.size() * (rows.empty() ? 0 : rows[0].size()));
  const auto cellIndex = [&](std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(y) * rows[0].size() + static_cast<std::size_t>(x);
  };
  TWalk walk;
  TBandStrokes strokes(classes, plan);
  TPlanStep step;
  TCell at;
  TCellPoint machine{0.5, 0.5};
  for (std::size_t b = 0; b < plan.Bands.size(); ++b) {
    const TBand& band = plan.Bands[b];
    EXPECT_TRUE(strokes.Next(step));
    EXPECT_EQ(step.Kind, TPlanStep::TKind::Travel);
    EXPECT_EQ(step.From, at);
    EXPECT_EQ(step.To, band.Entry());
    double nearest = INFINITY;
    for (std::size_t other = b; other < plan.Bands.size(); ++other)
      for (const bool fromLast : {false, true})
        for (const bool forward : {false, true})
          nearest = std::min(nearest, Distance(machine, plan.Bands[other].EntryPoint(fromLast, forward), options));
    EXPECT_NEAR(Distance(machine, band.EntryPoint(band.FromLastLine, band.FirstLineForward), options), nearest, 1e-9)
        << "band " << b;
    machine = band.ExitPoint();
    at = step.To;
    TStroke last;
    for (std::int32_t line = 0; line < band.Lines(); ++line) {
      EXPECT_TRUE(strokes.Next(step));
      EXPECT_EQ(step.Kind, TPlanStep::TKind::Stroke);
      const TStroke& stroke = step.Stroke;
      EXPECT_EQ(stroke.Axis, band.Axis);
      EXPECT_LT(stroke.Cells.From, stroke.Cells.To);
      if (line == 0) {
        EXPECT_EQ(stroke.Start(), at);
      } else {
        EXPECT_EQ(std::abs(stroke.Line - last.Line), 1);
        EXPECT_NE(stroke.Forward, last.Forward);
        EXPECT_TRUE(stroke.Cells.From <= last.Cells.To && last.Cells.From <= stroke.Cells.To)
            << "band " << b << " line " << stroke.Line;
      }
      for (std::int32_t c = stroke.Cells.From; c < stroke.Cells.To; ++c) {
        const TCell cell = stroke.Axis == TScanAxis::X ? TCell{c, stroke.Line} : TCell{stroke.Line, c};
        EXPECT_EQ(rows[static_cast<std::size_t>(cell.Y)][static_cast<std::size_t>(cell.X)], '#')
            << "free cell " << cell.X << ", " << cell.Y << " in band " << b;
        ++worked[cellIndex(cell.X, cell.Y)];
      }
      at = stroke.End();
      last = stroke;
      ++walk.Strokes;
      if (stroke.Axis == TScanAxis::Y) ++walk.StrokesAlongY;
    }
    EXPECT_EQ(at, band.Exit());
    if (::testing::Test::HasFailure()) return walk;
  }
  EXPECT_FALSE(strokes.Next(step));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < rows[y].size(); ++x)
      EXPECT_EQ(worked[cellIndex(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))],
                rows[y][x] == '#' ? 1 : 0)
          << "cell " << x << ", " << y;
  return walk;
}

struct TPictureCase {
  std::string Name;
  TRows Rows;
};

std::vector<TPictureCase> PictureCases() {
  const TRows comb = Generated(90, 40, [](std::int32_t x, std::int32_t y) { return y < 3 || (x % 6 < 2 && y < 37); });
  const TRows forkAndMerge = Generated(41, 30, [](std::int32_t x, std::int32_t y) {
    const std::int32_t arm = std::abs(y - 15);  // two arms meeting at row 15, apart at the top and bottom
    return x == 20 - arm || x == 20 + arm || (x == 20 && y > 25);
  });
  return {
      {"blank", Blank(20, 10)},
      {"no columns", TRows(5, "")},
      {"full copper across words", Generated(130, 4, [](std::int32_t, std::int32_t) { return true; })},
      {"one full row", Generated(70, 5, [](std::int32_t, std::int32_t y) { return y == 2; })},
      {"copper at the edges",
       Generated(130, 40, [](std::int32_t x, std::int32_t y) { return x == 0 || y == 0 || x == 129 || y == 39; })},
      {"one-cell runs", Generated(67, 9, [](std::int32_t x, std::int32_t y) { return (x + y) % 2 == 0; })},
      {"one-cell columns", Generated(65, 50, [](std::int32_t x, std::int32_t) { return x % 2 == 0; })},
      {"vertical stripes", Generated(100, 80, [](std::int32_t x, std::int32_t) { return x % 5 < 3; })},
      {"diagonal", Generated(50, 50, [](std::int32_t x, std::int32_t y) { return x == y; })},
      {"thick diagonal", Generated(90, 60, [](std::int32_t x, std::int32_t y) { return x >= y && x < y + 12; })},
      {"comb", comb},
      {"comb quarter-turned", QuarterTurned(comb)},
      {"spiral", Spiral(61)},
      {"fork and merge", forkAndMerge},
      {"zigzag stripe", Generated(12, 40, [](std::int32_t x, std::int32_t y) { return x >= y % 2 && x < y % 2 + 2; })},
      {"runs reaching far left below short ones",  // worked top-down after the row on the left
       Generated(400, 5,
                 [](std::int32_t x, std::int32_t y) {
                   return (y == 0 && x < 290) || (x >= 300 - 70 * y && x < 380 - 70 * y);
                 })},
      {"random short runs", RandomRuns(200, 60, 4, 1)},
      {"random long runs", RandomRuns(300, 60, 150, 2)},
      {"drawn board", DrawnBoard()},
  };
}

// The plan covers every copper cell once in every kind of picture, square
// pitches and very unequal ones alike.
TEST(BandPlan, CoversEachCopperCellOnceInEveryPicture) {
  for (const TPictureCase& c : PictureCases()) {
    SCOPED_TRACE(c.Name);
    WalkAndCheck(c.Rows);
    if (::testing::Test::HasFailure()) return;
    WalkAndCheck(c.Rows, {.PitchX = 0.05, .PitchY = 0.4});
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(BandPlan, BlankPicturesHaveNoSteps) {
  for (const TRows& rows : {Blank(20, 10), Blank(0, 0), TRows(5, "")}) {
    const TClassedPicture classes = ClassesOf(rows);
    const TBandPlan plan = PlanBands(classes);
    EXPECT_TRUE(plan.Bands.empty());
    TBandStrokes strokes(classes, plan);
    TPlanStep step;
    EXPECT_FALSE(strokes.Next(step));
  }
}

// Tall stripes are worked along Y, one stroke per column, and a picture
// quarter-turned takes as many strokes as the picture itself.
TEST(BandPlan, WorksVerticalStripesAlongTheirColumns) {
  const TRows stripes = Generated(100, 80, [](std::int32_t x, std::int32_t) { return x % 5 < 3; });
  const TWalk walk = WalkAndCheck(stripes);
  EXPECT_EQ(walk.Strokes, 60);
  EXPECT_EQ(walk.StrokesAlongY, 60);
  EXPECT_EQ(WalkAndCheck(QuarterTurned(stripes)).Strokes, 60);

  const TRows oneCellColumns = Generated(65, 50, [](std::int32_t x, std::int32_t) { return x % 2 == 0; });
  EXPECT_EQ(WalkAndCheck(oneCellColumns).StrokesAlongY, 33);
}

// A stripe two cells wide that zigzags down has more rows than columns,
// but its columns are not one run each: it is worked along X.
TEST(BandPlan, WorksAlongXWhenAColumnWouldHaveTwoRuns) {
  const TRows zigzag = Generated(12, 40, [](std::int32_t x, std::int32_t y) { return x >= y % 2 && x < y % 2 + 2; });
  const std::vector<TBand> bands = FindBands(ClassesOf(zigzag));
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].Axis, TScanAxis::X);
  EXPECT_EQ(WalkAndCheck(zigzag).Strokes, 40);
}

// The bands as FindBands gives them, each as its axis, rows and columns.
std::vector<std::string> Bands(const TRows& rows) {
  std::vector<std::string> bands;
  for (const TBand& band : FindBands(ClassesOf(rows))) {
    std::ostringstream text;
    text << (band.Axis == TScanAxis::X ? "X" : "Y") << " rows " << band.FirstRow << "-" << band.LastRow
         << " columns " << band.FirstColumn << "-" << band.LastColumn;
    bands.push_back(text.str());
  }
  return bands;
}

// Where arms merge the rows below start a band of their own, where the
// copper forks each arm does, and where a run is more than twice as long
// or short as the one above (and not by one or two cells only) a band of
// its own starts too, so that the arm of an L is one stroke along Y; a
// square is worked along X.
TEST(BandPlan, StartsNewBandsWherePiecesMergeOrFork) {
  const TRows merging = {
      "#...#.###",
      "#...#.###",
      ".#.#..###",
      "..#......",
      "..#......",
  };
  EXPECT_EQ(Bands(merging), (std::vector<std::string>{"Y rows 0-2 columns 0-1", "Y rows 0-2 columns 3-4",
                                             "X rows 0-2 columns 6-8", "Y rows 3-4 columns 2-2"}));

  const TRows ell = {"######", ".....#", ".....#", ".....#"};
  EXPECT_EQ(Bands(ell), (std::vector<std::string>{"X rows 0-0 columns 0-5", "Y rows 1-3 columns 5-5"}));
  const TRows pad = {"..#..", ".###.", "#####", ".###.", "..#.."};  // widening by two cells a row: one band
  EXPECT_EQ(Bands(pad), (std::vector<std::string>{"X rows 0-4 columns 0-4"}));

  const TRows forking = {"..#..", "..#..", ".#.#.", "#...#"};
  EXPECT_EQ(Bands(forking), (std::vector<std::string>{"Y rows 0-1 columns 2-2", "X rows 2-3 columns 0-1",
                                             "X rows 2-3 columns 3-4"}));
}

std::string Strokes(const TRows& rows, const TBandPlanOptions& options = {}) {
  const TClassedPicture classes = ClassesOf(rows);
  const TBandPlan plan = PlanBands(classes, options);
  TBandStrokes strokes(classes, plan);
  std::ostringstream text;
  for (TPlanStep step; strokes.Next(step);) {
    if (step.Kind == TPlanStep::TKind::Travel) {
      text << "G0 " << step.To.X << "," << step.To.Y << "; ";
      continue;
    }
    text << step.Stroke.Start().X << "," << step.Stroke.Start().Y << "-" << step.Stroke.End().X << ","
         << step.Stroke.End().Y << "; ";
  }
  return text.str();
}

// From cell (0, 0) the nearest band in mm comes next, and a band is worked
// from its nearest end: here from its last row, rightwards.
TEST(BandPlan, GoesToTheNearestEndOfTheBandsLeft) {
  const TRows three = {
      "#.......##",
      "..........",
      "..........",
      ".......#..",
  };
  EXPECT_EQ(Strokes(three), "G0 0,0; 0,0-0,0; G0 7,3; 7,3-7,3; G0 8,0; 8,0-9,0; ");
  // Rows three times as far apart as columns: the pair on row 0 is nearer.
  EXPECT_EQ(Strokes(three, {.PitchX = 1, .PitchY = 3}), "G0 0,0; 0,0-0,0; G0 8,0; 8,0-9,0; G0 7,3; 7,3-7,3; ");

  const TRows wedge = {
      "......###",
      "....####.",
      "..####...",
      "####.....",
  };
  EXPECT_EQ(Strokes(wedge), "G0 0,3; 0,3-3,3; 5,2-2,2; 4,1-7,1; 8,0-6,0; ");
  // Equally near ends: the band found first top-down.
  EXPECT_EQ(Strokes({"...#", "....", "....", "#..."}).substr(0, 7), "G0 3,0;");
}

TEST(BandPlan, RefusesPitchesThatAreNotAboveZero) {
  const TClassedPicture classes = ClassesOf({"#"});
  for (const double pitch : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
    EXPECT_THROW(PlanBands(classes, {.PitchX = pitch, .PitchY = 1}), std::invalid_argument);
    EXPECT_THROW(PlanBands(classes, {.PitchX = 1, .PitchY = pitch}), std::invalid_argument);
  }
}

}  // namespace
}  // namespace leiterbahn

namespace leiterbahn {
namespace {

// A row's bridged runs over gaps of up to 0, 1 and 2 cells; the edge's gap
// is never a bridge.
TEST(BandPlanBridges, JoinRunsOverGapsUpToTheBridge) {
  const TClassedPicture classes = ClassesOf({"..##.#..#...##."});
  const TClassedRow row = classes.Row(0);
  const std::int32_t width = classes.Width();
  struct TCase {
    std::int32_t Bridge;
    std::int32_t Cell;
    TCellRun Run;
  };
  for (const TCase& c : std::vector<TCase>{{0, 3, {2, 4}}, {1, 5, {2, 6}}, {1, 8, {8, 9}}, {2, 2, {2, 9}},
                                           {2, 12, {12, 14}}, {3, 13, {2, 14}}}) {
    SCOPED_TRACE("bridge " + std::to_string(c.Bridge) + ", cell " + std::to_string(c.Cell));
    EXPECT_EQ(BridgedRunAt(row, width, c.Cell, c.Bridge), c.Run);
    EXPECT_EQ(TouchingRun(row, width, {c.Cell, c.Cell + 1}, c.Bridge), c.Run);
  }
  EXPECT_EQ(NextBridgedRun(row, width, 9, 2), (TCellRun{12, 14}));
  EXPECT_EQ(NextBridgedRun(row, width, 14, 2), (TCellRun{width, width}));
  std::vector<TCellRun> pieces;
  ForCopperPieces(row, {2, 9}, [&](const TCellRun& piece) { pieces.push_back(piece); });
  EXPECT_EQ(pieces, (std::vector<TCellRun>{{2, 4}, {5, 6}, {8, 9}}));
  EXPECT_EQ(BridgeCellsOf(0.25, 0.0847), 2);
  EXPECT_EQ(BridgeCellsOf(0.254, 0.0847), 2);
  EXPECT_EQ(BridgeCellsOf(0.2541, 0.0847), 3);
  EXPECT_EQ(BridgeCellsOf(0, 0.0847), 0);
}

// Pads in rings of free cells fork a pour into bands; bridged, the pour is
// one band, worked along X, and the walk still works every copper cell once.
TEST(BandPlanBridges, ABridgedPourIsOneBandAlongX) {
  const TRows pour = {"##########", "#...##...#", "#.#.##.#.#", "#...##...#", "##########"};
  EXPECT_GT(FindBands(ClassesOf(pour)).size(), 3u);
  const std::vector<TBand> bridged = FindBands(ClassesOf(pour), 3);
  ASSERT_EQ(bridged.size(), 1u);
  EXPECT_EQ(bridged[0].Axis, TScanAxis::X);
  // A bridged band is along X even where its shape would take Y.
  const TRows tall = {"#.#", "#.#", "#.#", "#.#", "#.#"};
  ASSERT_EQ(FindBands(ClassesOf(tall), 1).size(), 1u);
  EXPECT_EQ(FindBands(ClassesOf(tall), 1)[0].Axis, TScanAxis::X);
}

}  // namespace
}  // namespace leiterbahn

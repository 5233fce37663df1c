#include "machine/backplot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

// The plot as text, a character per cell: '#' black, 'g' grey, '+' travel,
// '.' paper; read from its rows of pixels, as the PNG file is written.
std::vector<std::string> PlotText(const TBackplot& plot) {
  std::vector<std::string> rows;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(plot.Width()) * 3);
  for (std::int32_t y = 0; y < plot.Height(); ++y) {
    plot.RowPixels(y, pixels.data());
    std::string row;
    for (std::int32_t x = 0; x < plot.Width(); ++x) {
      const std::uint8_t* b = pixels.data() + 3 * static_cast<std::size_t>(x);
      const TPixel p{b[0], b[1], b[2]};
      EXPECT_EQ(p, plot.Pixel(x, y)) << x << ", " << y;
      if (p == TPixel::Black()) row += '#';
      else if (p == TPixel::White()) row += '.';
      else if (p == kBackplotTravel) row += '+';
      else if (p.Red == p.Green && p.Green == p.Blue) row += 'g';
      else row += '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TReplayRun RunOf(const std::string& program) {
  return [program](TReplaySink& sink) { return ReplayGCode(program, sink); };
}

TBackplot Plot(const TReplayRun& run, const TCellFrame& frame, bool withTravel) {
  return DrawBackplot(run, frame, SurveyProgram(run), withTravel);
}

class BackplotTest : public testing::Test {
 protected:
  void SetUp() override {
    // 4 x 3 pixels at 1 mm: the margin is 3 cells, the frame 10 x 10.
    job_.Outline = true;
    job_.Homing = job_.PauseAfterOutline = false;
    job_.PitchX = job_.PitchY = 1;
    TBitmap24 picture(4, 3);
    picture.Fill(TPixel::White());
    for (const auto& [x, y] : {std::pair{0, 0}, {3, 0}, {1, 1}, {2, 1}, {0, 2}, {2, 2}, {3, 2}})
      picture.SetPixel(x, y, TPixel::Black());
    job_.Picture = std::move(picture);
    job_.Width = 4;
    job_.Height = 3;
    Generate(job_, nullptr, nullptr);
    run_ = [this](TReplaySink& sink) { return ReplayGCodeFile(job_.OutputFileName, sink); };
  }

  testing_support::TTempFolder folder_;
  TGCodeJob job_ = testing_support::WorkedExampleJob(folder_.File("out.gcode"));
  TReplayRun run_;
};

TEST_F(BackplotTest, BoardCellsOutlineAndLineOneAtTheCorner) {
  const TCellFrame frame = BackplotFrameOf(job_);
  EXPECT_EQ(frame.Columns, 10);
  EXPECT_EQ(frame.Rows, 10);
  const std::vector<std::string> expected = {
      "..........",
      "..........",
      ".#########",  // Y18: the outline's lower edge, and picture line 1 worked along it
      ".#.......#",
      ".#.......#",  // Y20: where line 1 belongs
      ".#...##..#",  // Y21: line 2, columns 2 and 3 (column 0 is never read)
      ".#.......#",
      ".#.......#",
      ".#.......#",
      ".#########",  // Y25: the upper edge
  };
  EXPECT_EQ(PlotText(Plot(run_, frame, false)), expected);
}

// A profile lays the board upright: the plot shows the highest Y at the
// top, so that it looks like the picture, rows 0 and columns 0 worked too.
TEST_F(BackplotTest, AProfilesBoardIsDrawnAsSeenFromAbove) {
  job_.ControllerText = "grbl";
  job_.LaserPowerText = "255";
  Generate(job_, nullptr, nullptr);
  const TCellFrame frame = BackplotFrameOf(job_);
  EXPECT_EQ(frame.Rows, 9);
  const std::vector<std::string> upright = {
      ".#########",  // Y25: the outline's upper edge
      ".#.......#",
      ".#.......#",
      ".#.#..#..#",  // Y22: picture row 0
      ".#..##...#",  // Y21: row 1
      ".#.#.##..#",  // Y20: row 2
      ".#.......#",
      ".#########",  // Y18: the lower edge
      "..........",
  };
  EXPECT_EQ(PlotText(DrawBackplot(run_, frame, SurveyProgram(run_), false, BackplotRowsOf(job_))), upright);

  job_.MirrorText = "ja";  // a bottom layer, seen from above
  Generate(job_, nullptr, nullptr);
  const std::vector<std::string> mirrored = {
      ".#########", ".#.......#", ".#.......#", ".#.#..#..#", ".#..##...#", ".#.##.#..#",
      ".#.......#", ".#########", "..........",
  };
  EXPECT_EQ(PlotText(DrawBackplot(run_, frame, SurveyProgram(run_), false, BackplotRowsOf(job_))), mirrored);
}

TEST_F(BackplotTest, TravelIsDrawnUnderTheWork) {
  job_.Outline = false;
  Generate(job_, nullptr, nullptr);
  const std::vector<std::string> expected = {
      "++........",  // the header's move from home to X10 Y20
      ".+........",
      ".++.......",
      "..+.......",
      "..+###+...",  // Y20: line 1 from X10 (columns 0 ... 2), its free end
      "...++##...",  // Y21: line 2, a free run and columns 2 and 3; the return passes under them
      "...++++...",  // Y22: the last line, free
      "...+......",  // Y23: the last line end, then the trailer's move back to X10 Y20
      "..........", "..........",
  };
  EXPECT_EQ(PlotText(Plot(run_, BackplotFrameOf(job_), true)), expected);
}

TEST(BackplotProgramTest, FrameAroundTheWorkAndGreyByPower) {
  const TReplayRun run = RunOf("G0 X-50 Y-50\nG0 X0 Y0\nM3 S1000\nG1 X1 F100\nG1 X2 S250\nG1 X3 S1000\nM5\n");
  const TBackplotSurvey survey = SurveyProgram(run);
  const TCellFrame frame = BackplotFrameAround(survey, 1, false);
  EXPECT_DOUBLE_EQ(frame.X0, -2);
  EXPECT_DOUBLE_EQ(frame.Y0, -2);
  EXPECT_EQ(frame.Columns, 8);
  EXPECT_EQ(frame.Rows, 5);
  EXPECT_EQ(PlotText(DrawBackplot(run, frame, survey, false))[2], "..#g#...");
  EXPECT_EQ(DrawBackplot(run, frame, survey, false).Pixel(3, 2), TPixel::FromRgb(150, 150, 150));
  // With the travel the frame reaches the first move's corner.
  EXPECT_DOUBLE_EQ(BackplotFrameAround(survey, 1, true).X0, -52);
}

TEST(BackplotProgramTest, LongDiagonalIsCutToTheFrame) {
  const TReplayRun run = RunOf("G0 X-100000 Y-99999.5\nM3\nG1 X100000 Y100000.5 F100\n");
  const TCellFrame frame{0, 0.5, 1, 1, 6, 6};  // cell i over X from i to i + 1, row j at Y = j + 0.5
  // Y = X + 0.5: row j holds the part from X = j - 0.5 to j + 0.5.
  const std::vector<std::string> expected = {"#.....", "##....", ".##...", "..##..", "...##.", "....##"};
  EXPECT_EQ(PlotText(DrawBackplot(run, frame, SurveyProgram(run), false)), expected);
}

TEST(BackplotProgramTest, RefusesAPitchOfZeroAndAPictureTooLarge) {
  TBackplotSurvey survey;
  survey.Worked.Add({0, 0, 0});
  survey.Worked.Add({1000, 1000, 0});
  EXPECT_THROW(BackplotFrameAround(survey, 0, false), EBackplotError);
  try {
    BackplotFrameAround(survey, 0.01, false);
    FAIL();
  } catch (const EBackplotError& error) {
    EXPECT_STREQ(error.what(),
                 "Die Rückzeichnung hätte 100401 x 100401 Zellen, mehr als 268435456; bitte mit --pitch einen "
                 "größeren Zellabstand wählen");
  }
}

}  // namespace
}  // namespace leiterbahn

#include "machine/gcode_verify.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TTempFolder;

// A picture of random copper blobs with a white border of two pixels: row
// 0 and column 0 are never read, and row 1 lies wherever the machine stood
// before the raster block.
TBitmap24 RandomBoard(std::int32_t width, std::int32_t height, unsigned seed) {
  std::mt19937 random(seed);
  TBitmap24 picture(width, height);
  picture.Fill(TPixel::White());
  for (std::int32_t y = 2; y < height - 2; ++y) {
    bool copper = false;
    for (std::int32_t x = 2; x < width - 2; ++x) {
      if (random() % 5 == 0) copper = !copper;
      const auto grey = static_cast<std::uint8_t>(random() % 120 + (copper ? 0 : 136));
      picture.SetPixel(x, y, TPixel::FromRgb(grey, copper ? 255 : grey, grey));
    }
  }
  return picture;
}

class VerifyTest : public testing::Test {
 protected:
  TVerifyReport WriteAndVerify(const TGCodeJob& job) {
    Generate(job, nullptr, nullptr);
    return VerifyGCodeFile(job.OutputFileName, VerifyTargetOf(job), OptionsOf(job));
  }

  static TReplayOptions OptionsOf(const TGCodeJob& job) {
    TReplayOptions options;
    options = BurnRuleOf(job);
    return options;
  }

  TTempFolder folder_;
  TGCodeJob job_ = testing_support::WorkedExampleJob(folder_.File("out.gcode"));
};

struct TBoardCase {
  int ToolMode;
  double Pitch;  // 600 dpi read as cm (true size) and 50 dpi read as mm
  bool Blocks;   // homing, outline and pause
  std::int32_t Width, Height;
};

TEST_F(VerifyTest, GeneratedBoardsPassInBothModesAndUnits) {
  const TBoardCase cases[] = {
      {kToolModeLaser, 25.4 / 600, true, 97, 61},  {kToolModeLaser, 2.54 / 50, false, 64, 40},
      {kToolModeZFeed, 25.4 / 600, false, 130, 33}, {kToolModeZFeed, 2.54 / 50, true, 41, 77},
      {kToolModeLaser, 0.5, true, 5, 5},
  };
  unsigned seed = 1;
  for (const TBoardCase& c : cases) {
    job_.ToolMode = c.ToolMode;
    job_.PitchX = job_.PitchY = c.Pitch;
    job_.Outline = job_.Homing = job_.PauseAfterOutline = c.Blocks;
    job_.OffsetXText = "-3";
    job_.OffsetYText = "7";
    job_.Picture = RandomBoard(c.Width, c.Height, seed++);
    job_.Width = c.Width;
    job_.Height = c.Height;
    const TVerifyReport report = WriteAndVerify(job_);
    EXPECT_TRUE(report.Passed()) << VerifyReportText(report, VerifyTargetOf(job_)) << " mode " << c.ToolMode
                                 << " pitch " << c.Pitch;
    EXPECT_GT(report.Counts.WorkedMoves, 0u);
  }
}

TEST_F(VerifyTest, WorkedExampleShowsWhatTheClassicProgramLeavesOut) {
  const TVerifyReport report = WriteAndVerify(job_);
  EXPECT_EQ(VerifyReportText(report, VerifyTargetOf(job_)),
            "geprüft: 2 Zeilen, 5 Segmente, 2 Abweichungen:\n"
            "  Bildzeile 0 (Y19.50), Spalten 0–1: erwartet Kupfer, bearbeitet nicht, G-Code-Zeile 26\n"
            "  Bildzeile 1 (Y20.00), Spalten 1–2: erwartet Kupfer, bearbeitet nicht, von keiner Bewegung berührt\n"
            "Hinweis: Bildzeile 1 fährt das Programm von dort ab, wo die Maschine vor dem Rasterblock steht (nach "
            "G28 im Nullpunkt, mit Umriss an dessen Ecke unten links, sonst bei X10.00 Y20.00), und ihre Spalte 0 "
            "erhält die Art von Spalte 1. So arbeitet die Datei.\n"
            "Hinweis: Bildzeile 0 und Spalte 0 liest das Programm nie; Kupfer dort bleibt unbearbeitet.\n");
}

TEST_F(VerifyTest, RowOneIsInPlaceWithoutHomingAndOutline) {
  job_.Outline = job_.Homing = false;
  testing_support::EditPicture(job_, [](TBitmap24& p) { p.Fill(TPixel::White()); });
  testing_support::EditPicture(job_, [](TBitmap24& p) { p.SetPixel(2, 1, TPixel::Black()); });
  const TVerifyReport placed = WriteAndVerify(job_);
  EXPECT_EQ(VerifyReportText(placed, VerifyTargetOf(job_)), "geprüft: 2 Zeilen, 1 Segmente, keine Abweichung\n");

  testing_support::EditPicture(job_, [](TBitmap24& p) { p.SetPixel(1, 1, TPixel::Black()); });  // line 1's first run starts at X10: column 0 too
  const TVerifyReport widened = WriteAndVerify(job_);
  ASSERT_EQ(widened.DeviationCount, 1u);
  EXPECT_EQ(widened.Deviations[0].Row, 1);
  EXPECT_EQ(widened.Deviations[0].LastColumn, 0);
  EXPECT_FALSE(widened.Deviations[0].ExpectedCopper);
}

// A machine ends a line at a CR alone: a program with CR line ends burns
// where the same program with LF ends burns, and the check says so.
TEST_F(VerifyTest, ProgramWithCarriageReturnsBurnsAsOnTheMachine) {
  testing_support::EditPicture(job_, [](TBitmap24& p) { p.Fill(TPixel::White()); });
  const TVerifyTarget target = VerifyTargetOf(job_);
  for (const char* end : {"\r", "\n", "\r\n"}) {
    std::string program;
    for (const char* line : {"G21", "G90", "G0 X10.2 Y20.5 F3000", "M3 S255", "G1 X11.3 F1200", "M5"})
      program += std::string(line) + end;
    const TVerifyReport report = VerifyGCode(program, target, {});
    EXPECT_EQ(report.Counts.Lines, 6u);
    EXPECT_EQ(VerifyReportText(report, target),
              "geprüft: 2 Zeilen, 1 Segmente, 1 Abweichung:\n"
              "  Bildzeile 2 (Y20.50), Spalten 0–2: erwartet frei, bearbeitet ja, G-Code-Zeile 5\n")
        << testing::PrintToString(end);
  }
}

TEST_F(VerifyTest, CopperTheProgramNeverReadsIsReportedTenAtMost) {
  job_.Outline = job_.Homing = false;
  job_.Picture = TBitmap24(12, 12);  // all black: row 0 and column 0 as well
  job_.Width = job_.Height = 12;
  const TVerifyReport report = WriteAndVerify(job_);
  // Row 0, then column 0 of rows 2 ... 11; line 1's first run starts at X10.
  ASSERT_EQ(report.DeviationCount, 11u);
  ASSERT_EQ(report.Deviations.size(), kMaxListed);
  const TDeviation& first = report.Deviations[0];
  EXPECT_EQ(first.Row, 0);
  EXPECT_EQ(first.FirstColumn, 0);
  EXPECT_EQ(first.LastColumn, 11);
  EXPECT_TRUE(first.ExpectedCopper);
  EXPECT_EQ(report.Deviations[1].Row, 2);
  EXPECT_EQ(report.Deviations[1].LastColumn, 0);
  const std::string text = VerifyReportText(report, VerifyTargetOf(job_));
  EXPECT_NE(text.find("  ... und 1 weitere\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Bildzeile 0 und Spalte 0 liest das Programm nie"), std::string::npos);
}

TEST_F(VerifyTest, RunPastThePicturesEdgeIsADeviation) {
  job_.Outline = job_.Homing = false;
  job_.Picture = TBitmap24(3, 2);
  testing_support::EditPicture(job_, [](TBitmap24& p) { p.Fill(TPixel::White()); });
  testing_support::EditPicture(job_, [](TBitmap24& p) { p.SetPixel(2, 1, TPixel::Black()); });  // line 1: a copper run up to the right edge, X11.50
  Generate(job_, nullptr, nullptr);
  std::string program = ReadFileBytes(job_.OutputFileName);
  const std::size_t end = program.find("G01 X11.50", program.find("M3\r\n"));
  program.replace(end, 10, "G01 X12.00");  // one cell further
  const TVerifyReport report = VerifyGCode(program, VerifyTargetOf(job_), {});
  ASSERT_EQ(report.DeviationCount, 1u);
  const std::string text = VerifyReportText(report, VerifyTargetOf(job_));
  EXPECT_EQ(text.rfind("geprüft: 2 Zeilen, 1 Segmente, 1 Abweichung:\n"
                       "  Bildzeile 1 (Y20.00), Spalte 3 (außerhalb des Bildes): erwartet frei, bearbeitet ja, "
                       "G-Code-Zeile 11\n",
                       0),
            0u)
      << text;
}

TEST_F(VerifyTest, CellsBelowTheProgramsRoundingAreExplained) {
  job_.Outline = job_.Homing = false;
  job_.PitchX = job_.PitchY = 2.54 / 600;  // 600 dpi read as mm
  job_.Picture = RandomBoard(200, 20, 3);
  job_.Width = 200;
  job_.Height = 20;
  const TVerifyReport report = WriteAndVerify(job_);
  ASSERT_FALSE(report.Passed());
  EXPECT_NE(VerifyReportText(report, VerifyTargetOf(job_))
                .find("Hinweis: Eine Zelle (0.00423 mm) ist kleiner als das Doppelte der 0.01 mm"),
            std::string::npos);
}

// One line of a written program replaced, verified again.
class VerifyChangedFileTest : public VerifyTest {
 protected:
  void SetUp() override {
    job_.Outline = job_.Homing = job_.PauseAfterOutline = false;
    job_.OffsetXText = "10";
    job_.OffsetYText = "20";
    job_.PitchX = job_.PitchY = 0.5;
    job_.Picture = RandomBoard(20, 12, 7);
    job_.Width = 20;
    job_.Height = 12;
  }

  // Replaces program line number (1-based) and verifies the result.
  TVerifyReport ChangeLine(std::size_t number, const std::string& text) {
    std::vector<std::string> lines;
    std::string program = ReadFileBytes(job_.OutputFileName);
    for (std::size_t start = 0; start < program.size();) {
      const std::size_t end = program.find('\n', start);
      lines.push_back(program.substr(start, end - start + 1));
      start = end + 1;
    }
    lines.at(number - 1) = text + "\r\n";
    std::string changed;
    for (const std::string& line : lines) changed += line;
    return VerifyGCode(changed, VerifyTargetOf(job_), OptionsOf(job_));
  }

  // The number of the first program line after "after" that starts with prefix.
  std::size_t FindLine(const std::string& prefix, std::size_t after) {
    const std::string program = ReadFileBytes(job_.OutputFileName);
    std::size_t number = 1;
    for (std::size_t start = 0; start < program.size(); ++number) {
      if (number > after && program.compare(start, prefix.size(), prefix) == 0) return number;
      start = program.find('\n', start) + 1;
    }
    return 0;
  }
};

TEST_F(VerifyChangedFileTest, OneMovedSegmentEndIsFoundAtItsLine) {
  for (const int mode : {kToolModeLaser, kToolModeZFeed}) {
    job_.ToolMode = mode;
    ASSERT_TRUE(WriteAndVerify(job_).Passed());
    // A copper segment in the middle of the raster: its command line, then its X line.
    const std::size_t copper = FindLine(mode == kToolModeLaser ? "M3" : "G01 Z0.05", 60);
    ASSERT_GT(copper, 0u);
    const TVerifyReport report = ChangeLine(copper + 1, "G01 X30.00 F3000");
    ASSERT_FALSE(report.Passed());
    EXPECT_EQ(report.Deviations.at(0).GCodeLine, copper + 1) << "mode " << mode;
    EXPECT_FALSE(report.Deviations.at(0).ExpectedCopper);
  }
}

TEST_F(VerifyChangedFileTest, OneChangedToolCommandIsFoundAtItsSegment) {
  for (const int mode : {kToolModeLaser, kToolModeZFeed}) {
    job_.ToolMode = mode;
    ASSERT_TRUE(WriteAndVerify(job_).Passed());
    const std::size_t copper = FindLine(mode == kToolModeLaser ? "M3" : "G01 Z0.05", 60);
    const TVerifyReport report = ChangeLine(copper, mode == kToolModeLaser ? "M5" : "G01 Z0 F3000");
    ASSERT_FALSE(report.Passed());
    EXPECT_EQ(report.DeviationCount, 1u);
    EXPECT_TRUE(report.Deviations.at(0).ExpectedCopper);
    EXPECT_EQ(report.Deviations.at(0).GCodeLine, copper + 1) << "mode " << mode;  // the free move over it
  }
}

}  // namespace
}  // namespace leiterbahn

namespace leiterbahn {
namespace {

// A correct program changed by one edit, checked against its picture: the
// check names the line the edit burns at, or the end that leaves the rest.
struct TWrongBurnCase {
  const char* Name;
  const char* Controller;
  int ToolMode;
  const char* Find;     // the first line of the program to change, after the outline
  const char* Replace;  // what takes its place
  const char* Expected; // a part of the report
};

const TWrongBurnCase kWrongBurnCases[] = {
    // The free run of line 2 lifted to Z0.1 instead of Z0: past the working height, it works.
    {"ZPastTheWorkingHeightWorks", "", kToolModeZFeed, "G01 Z0 F3000\r\nG01 X11.50", "G01 Z0.1 F3000\r\nG01 X11.50",
     "erwartet frei, bearbeitet ja, G-Code-Zeile "},
    // LinuxCNC burns along G0 with the spindle on: the program's return run.
    {"LinuxCncG0WithTheSpindleOn", "linuxcnc", kToolModeLaser, "M5\r\nG00 X10.00 Y20.50", "G00 X10.00 Y20.50",
     "erwartet frei, bearbeitet ja, G-Code-Zeile "},
    // The program ends before its raster: LinuxCNC reads nothing after M2.
    {"LinuxCncEndsAtM2", "linuxcnc", kToolModeLaser, "G00 X10.00 Y20.00", "M2\r\nG00 X10.00 Y20.00",
     "M2 beendet das Programm; die "},
    // grbl's M2 switches the laser off; the raster after it burns nothing.
    {"GrblM2SwitchesTheLaserOff", "grbl", kToolModeLaser, "G00 X10.00 Y20.00", "M2\r\nG00 X10.00 Y20.00",
     "erwartet Kupfer, bearbeitet nicht"},
};

class WrongBurnTest : public testing::TestWithParam<TWrongBurnCase> {};

TEST_P(WrongBurnTest, IsRefusedWithItsLine) {
  const TWrongBurnCase& c = GetParam();
  TTempFolder folder;
  TGCodeJob job = testing_support::WorkedExampleJob(folder.File("out.gcode"));
  job.ControllerText = c.Controller;
  job.ToolMode = c.ToolMode;
  job.LaserPowerText = "255";
  job.OrderText = "Zeilen";
  job.PauseAfterOutline = false;
  Generate(job, nullptr, nullptr);
  std::string program = ReadFileBytes(job.OutputFileName);
  const TVerifyTarget target = VerifyTargetOf(job);
  // The classic program leaves row 0 and column 0 as ever: the edit adds to that.
  const std::uint64_t before = VerifyGCode(program, target, BurnRuleOf(job)).DeviationCount;
  const std::size_t at = program.find(c.Find, program.find("G01 X8 Y"));
  ASSERT_NE(at, std::string::npos) << program;
  program.replace(at, std::string(c.Find).size(), c.Replace);
  const TVerifyReport report = VerifyGCode(program, target, BurnRuleOf(job));
  const std::string text = VerifyReportText(report, target);
  EXPECT_GT(report.DeviationCount, before) << text;
  EXPECT_NE(text.find(c.Expected), std::string::npos) << text << program;
}

INSTANTIATE_TEST_SUITE_P(Edits, WrongBurnTest, testing::ValuesIn(kWrongBurnCases),
                         [](const testing::TestParamInfo<TWrongBurnCase>& info) { return std::string(info.param.Name); });

// At a few dpi or a line interval of millimetres a cell's band reaches the
// outline, 2 mm outside the picture: the outline is the program's own.
TEST(VerifyLowResolution, TheConvertersOwnProgramPasses) {
  for (const char* controller : {"", "grbl", "linuxcnc"})
    for (const double pitch : {25.4 / 1, 25.4 / 5, 5.0, 10.0}) {
      SCOPED_TRACE(std::string(controller) + " at " + std::to_string(pitch) + " mm");
      TTempFolder folder;
      TGCodeJob job = testing_support::WorkedExampleJob(folder.File("out.gcode"));
      job.ControllerText = controller;
      job.LaserPowerText = *controller != 0 ? "255" : "";
      job.PitchX = job.PitchY = pitch;
      Generate(job, nullptr, nullptr);
      const TVerifyTarget target = VerifyTargetOf(job);
      const TVerifyReport report = VerifyGCodeFile(job.OutputFileName, target, BurnRuleOf(job));
      EXPECT_EQ(report.DeviationCount, *controller != 0 ? 0u : report.DeviationCount) << VerifyReportText(report, target);
      // The classic program leaves row 0 and column 0 as ever; nothing else.
      for (const TDeviation& d : report.Deviations) EXPECT_TRUE(d.Row <= 1 || d.FirstColumn == 0) << VerifyReportText(report, target);
    }
}

}  // namespace
}  // namespace leiterbahn

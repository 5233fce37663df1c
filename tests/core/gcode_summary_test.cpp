#include "machine/gcode_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "job/tool_switches.h"
#include "support/machine_value_job.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"
#include "io/text_file.h"

namespace leiterbahn {
namespace {

using testing_support::MachineValueJob;
using testing_support::TTempFolder;
using testing_support::WorkedExampleJob;
using testing_support::WriteFileBytes;

std::string Lines(const std::vector<std::string>& lines) { return testing_support::CrLfLines(lines); }

const TToolSwitches kLaser = {{"M3"}, {"M5"}};

TEST(GCodeSummary, FollowsTheWorkedExampleMoveByMove) {
  TTempFolder folder;
  const TGCodeJob job = WorkedExampleJob(folder.File("example.gcode"));
  Generate(job, nullptr, nullptr);
  const TGCodeSummary s = MeasureGCodeFile(job.OutputFileName, ToolSwitchesOf(job));

  EXPECT_EQ(s.Lines, 37u);
  EXPECT_EQ(s.Bytes, testing_support::ReadFileBytes(job.OutputFileName).size());
  // With M3 on: the frame (5.5 + 5 + 5.5 + 5) and line 1's copper run (8 -> 11.5).
  EXPECT_NEAR(s.WorkMm, 24.5, 1e-9);
  // Off: origin -> (10, 20) before any feed, homing's Z 5, to the frame's
  // corner (8, 18, 5), the free run and the returns, back to the offset.
  const double travel = std::sqrt(500.0) + 5 + std::sqrt(388.0) + 1.5 + 2.5 + 1.5 + 1.5 + 0.5 + 1.0;
  EXPECT_NEAR(s.TravelMm, travel, 1e-9);
  // F600 for Z, F3000 for the frame and the runs, F6000 for the returns and
  // (modal) the last move, 5 s of pause; the first move has no feed yet.
  const double seconds = 5 / 10.0 + std::sqrt(388.0) / 50 + 21 / 50.0 + 5 + 3.5 / 50 + 1.5 / 100 + 2.5 / 100 +
                         1.5 / 50 + 1.5 / 100 + 0.5 / 100 + 1.0 / 100;
  EXPECT_NEAR(s.Seconds, seconds, 1e-9);
}

// Each profile switches its laser its own way (S on the moves, or LinuxCNC's
// spindle M3 S ... M5 around each run), but the copper it works is the same:
// so is the path with the laser on.
TEST(GCodeSummary, EveryProfilesLaserPathIsTheCopper) {
  TTempFolder folder;
  TGCodeJob job = WorkedExampleJob(folder.File("example.gcode"));
  job.LaserPowerText = "255";
  std::vector<double> worked;
  for (const char* controller : {"grbl", "marlin", "linuxcnc"}) {
    job.ControllerText = controller;
    Generate(job, nullptr, nullptr);
    worked.push_back(MeasureGCodeFile(job.OutputFileName, ToolSwitchesOf(job)).WorkMm);
  }
  EXPECT_GT(worked[0], 0);
  EXPECT_DOUBLE_EQ(worked[1], worked[0]);
  EXPECT_DOUBLE_EQ(worked[2], worked[0]);
}

TEST(GCodeSummary, ZFeedCommandsSwitchAfterTheirOwnMove) {
  TGCodeJob job = WorkedExampleJob("unused.gcode");
  job.ToolMode = kToolModeZFeed;
  const TToolSwitches switches = ToolSwitchesOf(job);
  EXPECT_EQ(switches.On, (std::vector<std::string>{"G01 Z0.05 F3000", "M3"}));
  EXPECT_EQ(switches.Off, (std::vector<std::string>{"G01 Z0 F3000", "G01 Z0 F6000", "M5"}));

  const TGCodeSummary s = MeasureGCodeText(Lines({"G01 Z0.05 F3000",  // down, still off
                                                  "G01 X2 F3000",     // on
                                                  "G01 Z0 F3000",     // up while on, then off
                                                  "G00 X0 F6000"}),
                                           switches);
  EXPECT_NEAR(s.WorkMm, 2 + 0.05, 1e-12);
  EXPECT_NEAR(s.TravelMm, 0.05 + 2, 1e-12);
}

TEST(GCodeSummary, WithoutAToolModeNothingSwitches) {
  TGCodeJob job = WorkedExampleJob("unused.gcode");
  job.ToolMode = kToolModeNone;
  job.LaserOnText = job.LaserOffText = "";
  const TToolSwitches switches = ToolSwitchesOf(job);
  EXPECT_TRUE(switches.On.empty());
  EXPECT_TRUE(switches.Off.empty());
  const TGCodeSummary s = MeasureGCodeText(Lines({"", "G01 X3 F60", " ;Ruecklauf", "G00 X0 F60 ;Ruecklauf"}), switches);
  EXPECT_EQ(s.WorkMm, 0);
  EXPECT_EQ(s.TravelMm, 6);
  EXPECT_EQ(s.Seconds, 6);
}

// grbl's and Marlin's programs put the power on the moves themselves.
TEST(GCodeSummary, AnSOnAMoveSwitchesThatMove) {
  const TToolSwitches switches = {{"M3"}, {"M5"}};
  const TGCodeSummary s = MeasureGCodeText(Lines({"M4 S0", "G01 X1 S255 F60", "G01 X3 S0", "G00 X4 S0",
                                                  "G01 X6 S1000", "M5", "G00 X0"}),
                                           switches);
  EXPECT_EQ(s.WorkMm, 1 + 2);
  EXPECT_EQ(s.TravelMm, 2 + 1 + 6);
}

TEST(GCodeSummary, CommandsMatchWithoutCommentsAndBlanks) {
  const TToolSwitches switches = {{" M3 S255 ; an"}, {"M5"}};
  const TGCodeSummary s = MeasureGCodeText(Lines({"M3 S255", "G01 X1 F60", "M5 ;Ruecklauf", "G01 X3",
                                                  "M3 S255 ;x", "G01 X4", "M3 S25", "G01 X5"}),
                                           switches);
  EXPECT_EQ(s.WorkMm, 1 + 1 + 1);  // "M3 S25" is not the command: the tool stays on
  EXPECT_EQ(s.TravelMm, 2);
}

TEST(GCodeSummary, ReadsModalMotionAndFeedAndSkipsNonMoves) {
  const TGCodeSummary s = MeasureGCodeText(Lines({
                                               "X5 Y5",            // no motion mode yet: no move
                                               "M201 X500 Y500",   // an M word: a setting, no move
                                               "G1 F120",          // feed only
                                               "X3",               // modal G1 at F120: 3 mm, 1.5 s
                                               "g0 x3 y4",         // lower case: 4 mm, 2 s
                                               "G01 X 0 Y+0 (back)",  // blank and "+" before numbers: 5 mm
                                               "G21 G90",          // other G words do nothing
                                               "G4 P1500",         // 1.5 s
                                               "G4 S2",            // 2 s
                                               "G28",              // back to the origin, not counted
                                           }),
                                           kLaser);
  EXPECT_EQ(s.TravelMm, 3 + 4 + 5);
  EXPECT_DOUBLE_EQ(s.Seconds, 1.5 + 2 + 2.5 + 1.5 + 2);
}

// grbl and LinuxCNC count a dwell's P in seconds: the profiles' 5 s pause is
// "G4 P5", which the classic program and Marlin write as "G4 P5000".
TEST(GCodeSummary, ADwellCountsInTheUnitOfTheJobsFirmware) {
  for (const auto& [controller, seconds] : {std::pair{"", 0.005}, {"marlin", 0.005}, {"grbl", 5.0}, {"linuxcnc", 5.0}}) {
    TGCodeJob job = MachineValueJob("x.gcode", {.LaserOn = "M3 S255"});  // a power, which the profiles need
    job.ControllerText = controller;
    EXPECT_DOUBLE_EQ(MeasureGCodeText(Lines({"G4 P5"}), ToolSwitchesOf(job)).Seconds, seconds) << controller;
  }
}

TEST(GCodeSummary, MovesBeforeAnyFeedCountForTheirLengthOnly) {
  const TGCodeSummary s = MeasureGCodeText(Lines({"G01 X3 Y4", "G01 X0 Y0 F0"}), kLaser);
  EXPECT_EQ(s.TravelMm, 10);
  EXPECT_EQ(s.Seconds, 0);
}

TEST(GCodeSummary, HomingReturnsToTheOrigin) {
  const TGCodeSummary s = MeasureGCodeText(Lines({"G01 X10 F60", "G28", "G01 X4"}), kLaser);
  EXPECT_EQ(s.TravelMm, 10 + 4);
}

TEST(GCodeSummary, CountsLinesAndBytesHoweverTheTextIsCut) {
  const std::string text = "M3\r\nG01 X2 F60\r\n\r\nM5\nG01 X5";  // LF alone too, last line unended
  const TGCodeSummary whole = MeasureGCodeText(text, kLaser);
  EXPECT_EQ(whole.Lines, 5u);
  EXPECT_EQ(whole.Bytes, text.size());
  EXPECT_EQ(whole.WorkMm, 2);
  EXPECT_EQ(whole.TravelMm, 3);
  EXPECT_EQ(whole.Seconds, 5);

  TGCodeMeter meter(kLaser);
  for (char c : text) meter.Feed(std::string_view(&c, 1));
  const TGCodeSummary bytewise = meter.Finish();
  EXPECT_EQ(bytewise.Lines, whole.Lines);
  EXPECT_EQ(bytewise.Bytes, whole.Bytes);
  EXPECT_EQ(bytewise.WorkMm, whole.WorkMm);
  EXPECT_EQ(bytewise.TravelMm, whole.TravelMm);
  EXPECT_EQ(bytewise.Seconds, whole.Seconds);

  const TGCodeSummary empty = MeasureGCodeText("", kLaser);
  EXPECT_EQ(empty.Lines, 0u);
  EXPECT_EQ(empty.Bytes, 0u);
}

// grbl and Marlin end a line at a CR alone; CR LF is one line end, also
// when it is cut between two pieces.
TEST(GCodeSummary, CountsCarriageReturnsAsLineEndsAndCrLfOnce) {
  struct TCase {
    std::string Text;
    std::uint64_t Lines;
  };
  const TCase cases[] = {
      {"G21\rG90\rG01 X10 F60\rM3\rG01 X18\rM5\r", 6},
      {"G21\r\nG90\r\nG01 X10 F60\r\nM3\r\nG01 X18\r\nM5\r\n", 6},
      {"G21\nG90\nG01 X10 F60\nM3\nG01 X18\nM5\n", 6},
      {"G21\rG90\r\nG01 X10 F60\n\rM3\r\r\nG01 X18\rM5", 8},  // LF CR and CR CR LF: an empty line between
  };
  for (const TCase& c : cases) {
    const TGCodeSummary whole = MeasureGCodeText(c.Text, kLaser);
    EXPECT_EQ(whole.Lines, c.Lines) << testing::PrintToString(c.Text);
    EXPECT_EQ(whole.WorkMm, 8);
    EXPECT_EQ(whole.TravelMm, 10);
    TGCodeMeter meter(kLaser);
    for (char ch : c.Text) meter.Feed(std::string_view(&ch, 1));
    const TGCodeSummary bytewise = meter.Finish();
    EXPECT_EQ(bytewise.Lines, c.Lines) << testing::PrintToString(c.Text);
    EXPECT_EQ(bytewise.WorkMm, 8);
  }
}

TEST(GCodeSummary, AFileReadInPiecesGivesWhatItsTextGives) {
  TTempFolder folder;
  std::string text;
  for (int i = 0; i < 50000; ++i) text += i % 2 ? "M3\r\nG01 X10.25 F600\r\n" : "M5\r\nG00 X0 F1200 ;Ruecklauf\r\n";
  const std::string path = folder.File("long.gcode");
  WriteFileBytes(path, text);
  ASSERT_GT(text.size(), std::size_t{1} << 20);  // more than one piece
  const TGCodeSummary fromFile = MeasureGCodeFile(path, kLaser);
  const TGCodeSummary fromText = MeasureGCodeText(text, kLaser);
  EXPECT_EQ(fromFile.Lines, 100000u);
  EXPECT_EQ(fromFile.Bytes, text.size());
  EXPECT_EQ(fromFile.WorkMm, fromText.WorkMm);
  EXPECT_EQ(fromFile.TravelMm, fromText.TravelMm);
  EXPECT_EQ(fromFile.Seconds, fromText.Seconds);
}

TEST(GCodeSummary, FileErrorsCarryTheirCode) {
  TTempFolder folder;
  try {
    MeasureGCodeFile(folder.File("missing.gcode"), kLaser);
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), kFileNotFound);
    EXPECT_STREQ(error.what(), "File not found");
  }
}

}  // namespace
}  // namespace leiterbahn

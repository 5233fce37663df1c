#include "machine/burn_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/number_text.h"
#include "job/tool_heights.h"
#include "machine/gcode_replay.h"

namespace leiterbahn {
namespace {

std::string Number(double value) {
  std::string text = FormatFixed(value, 3, '.');
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// Each move as "@line work X.. Z.. > X.. Z.." (its worked part) or "@line travel".
class TWorkRecorder final : public TReplaySink {
 public:
  std::vector<std::string> Moves;
  void Move(const TReplayMove& m) override {
    std::string text = "@" + std::to_string(m.LineNumber);
    if (m.Working) text += " work X" + Number(m.WorkFrom.X) + " Z" + Number(m.WorkFrom.Z) + " > X" + Number(m.WorkTo.X) +
                           " Z" + Number(m.WorkTo.Z);
    else text += " travel";
    Moves.push_back(text);
  }
  void Synchronize(std::uint64_t line) override { Moves.push_back("@" + std::to_string(line) + " sync"); }
};

struct TBurnCase {
  const char* Name;
  TController Controller;
  bool ZFeed;
  const char* Program;
  std::vector<std::string> Moves;
  bool Mill = false;  // with ZFeed: a profile's mill at the default cut depth and safe height
};

TBurnRule RuleOf(const TBurnCase& c) {
  TBurnRule rule;
  rule.Controller = c.Controller;
  if (c.ZFeed && c.Mill) {
    rule.ZFeed = ZFeedHeightsOf(TMillValues{});
  } else if (c.ZFeed) {
    rule.ZFeed = kZFeedHeights;
    rule.ZFeed->Laser = 20;  // the demo's Z offset
  }
  return rule;
}

const TBurnCase kBurnCases[] = {
    {"LinuxCncBurnsAlongG0WithTheSpindleOn", TController::LinuxCnc, false, "M3 S255\nG0 X10\nG1 X20 F100\nM5\nG0 X0\n",
     {"@1 sync", "@2 work X0 Z0 > X10 Z0", "@3 work X10 Z0 > X20 Z0", "@4 sync", "@5 travel"}},
    {"GrblNeverFiresOnG0", TController::Grbl, false, "M3 S255\nG0 X10\nG1 X20 F100\n",
     {"@1 sync", "@2 travel", "@3 work X10 Z0 > X20 Z0"}},
    {"BareM3BurnsNothingOnGrbl", TController::Grbl, false, "M3\nG1 X5 F100\n", {"@1 sync", "@2 travel"}},
    {"BareM3BurnsNothingOnLinuxCnc", TController::LinuxCnc, false, "M3\nG1 X5 F100\n", {"@1 sync", "@2 travel"}},
    {"BareM3FiresOnMarlin", TController::Marlin, false, "M3\nG1 X5 F100\n", {"@1 sync", "@2 work X0 Z0 > X5 Z0"}},
    // Z0.06, Z1 and a plunge during a move work; the way along Z alone works no way over the board.
    {"ZAtOrPastTheWorkingHeightWorks", TController::Grbl, true,
     "G1 Z0.06 F100\nG1 X5\nG1 Z1\nG1 X10\nG1 Z0\nG1 X15 Z0.1\nG1 X20 Z0\nG1 X25 Z0.05\nG1 X30\n",
     {"@1 travel", "@2 work X0 Z0.06 > X5 Z0.06", "@3 travel", "@4 work X5 Z1 > X10 Z1", "@5 travel",
      "@6 work X12.5 Z0.05 > X15 Z0.1", "@7 work X15 Z0.1 > X17.5 Z0.05", "@8 travel", "@9 work X25 Z0.05 > X30 Z0.05"}},
    // A mill works at and below its cut depth (Z-0.05, Z-0.1), not above it (Z-0.03, the safe
    // height), its spindle's M3 working nothing by itself.
    {"AMillWorksAtOrBelowTheCutDepth", TController::Grbl, true,
     "M3 S1000\nG1 Z1 F100\nG1 X5\nG1 Z-0.05\nG1 X10\nG1 Z-0.03\nG1 X15\nG1 Z-0.1\nG1 X20\nG0 Z1\nG0 X0\n",
     {"@1 sync", "@2 travel", "@3 travel", "@4 travel", "@5 work X5 Z-0.05 > X10 Z-0.05", "@6 travel", "@7 travel",
      "@8 travel", "@9 work X15 Z-0.1 > X20 Z-0.1", "@10 travel", "@11 travel"},
     true},
    {"AMillWorksByItsHeightAlone", TController::LinuxCnc, true, "G1 Z-0.05 F100\nG1 X5\n",
     {"@1 travel", "@2 work X0 Z-0.05 > X5 Z-0.05"}, true},
    // At the laser's height the laser's switches count, as for the outline.
    {"AtTheLaserHeightTheLaserCounts", TController::Classic, true,
     "G1 Z20 F100\nG1 X5\nM3 S255\nG1 X10\nM5\nG0 X0 Y5\n",
     {"@1 travel", "@2 travel", "@3 sync", "@4 work X5 Z20 > X10 Z20", "@5 sync", "@6 travel"}},
    // M2 resets grbl: the tool is off for the rest.
    {"GrblEndSwitchesTheToolOff", TController::Grbl, false, "M4 S0\nG1 X5 S255 F100\nM2\nG1 X10 S255\nM4\nG1 X15\n",
     {"@1 sync", "@2 work X0 Z0 > X5 Z0", "@4 travel", "@5 sync", "@6 work X10 Z0 > X15 Z0"}},
    {"LinuxCncReadsNothingAfterTheEnd", TController::LinuxCnc, false, "M3 S255\nG1 X5 F100\nM30\nG1 X10\nG91\n",
     {"@1 sync", "@2 work X0 Z0 > X5 Z0"}},
    {"LinuxCncEndsAtThePercentAfterTheFirstLine", TController::LinuxCnc, false, "%\nM3 S255\nG1 X5 F100\n%\nG1 X10\n",
     {"@2 sync", "@3 work X0 Z0 > X5 Z0"}},
    {"MarlinGoesOnPastM2", TController::Marlin, false, "M3 S255\nG1 X5 F100\nM2\nG1 X10\n",
     {"@1 sync", "@2 work X0 Z0 > X5 Z0", "@4 work X5 Z0 > X10 Z0"}},
    {"StopRestsTheMachineAndGoesOn", TController::LinuxCnc, false, "M3 S255\nG1 X5 F100\nM0\nG1 X10\nM1\n",
     {"@1 sync", "@2 work X0 Z0 > X5 Z0", "@3 sync", "@4 work X5 Z0 > X10 Z0", "@5 sync"}},
};

class BurnRuleTest : public testing::TestWithParam<TBurnCase> {};

TEST_P(BurnRuleTest, ReplayWorksWhereTheFirmwareBurns) {
  TWorkRecorder recorder;
  ReplayGCode(GetParam().Program, recorder, RuleOf(GetParam()));
  EXPECT_EQ(recorder.Moves, GetParam().Moves);
}

INSTANTIATE_TEST_SUITE_P(Firmwares, BurnRuleTest, testing::ValuesIn(kBurnCases),
                         [](const testing::TestParamInfo<TBurnCase>& info) { return std::string(info.param.Name); });

TEST(ProgramEnd, SaysWhatItLeavesUnreadOrUnworked) {
  TReplayCounter counter;
  TBurnRule linuxCnc{TController::LinuxCnc, std::nullopt};
  const TReplayCounts stopped = ReplayGCode("M3 S255\nG1 X5 F100\nM2 ;Ende\nG1 X10\n\nG1 X20\n", counter, linuxCnc);
  ASSERT_TRUE(stopped.End);
  EXPECT_EQ(stopped.Lines, 3u);
  EXPECT_EQ(ProgramEndText(stopped),
            "Zeile 3: M2 beendet das Programm; die 2 Zeilen danach liest die Steuerung nicht mehr\n");

  TBurnRule grbl{TController::Grbl, std::nullopt};
  const TReplayCounts reset = ReplayGCode("M4 S0\nG1 X5 S255 F100\nM30\nG1 X10 S255\n", counter, grbl);
  EXPECT_EQ(ProgramEndText(reset),
            "Zeile 3: M30 beendet das Programm; die Steuerung schaltet das Werkzeug ab, die Zeile danach arbeitet "
            "erst nach einem neuen M3 oder M4\n");

  // The end as the last line, as every profile writes it, says nothing.
  EXPECT_EQ(ProgramEndText(ReplayGCode("M3 S255\nG1 X5 F100\nM2  ;Programmende\r\n", counter, linuxCnc)), "");
}

// A UTF-8 byte order mark before the first line is skipped, as in "Parameter.ini".
TEST(ProgramStart, ByteOrderMarkIsNoByteOfTheProgram) {
  TWorkRecorder recorder;
  const TReplayCounts counts = ReplayGCode("\xEF\xBB\xBFM3 S255\nG1 X5 F100\n", recorder, {});
  EXPECT_EQ(counts.Lines, 2u);
  EXPECT_EQ(recorder.Moves, (std::vector<std::string>{"@1 sync", "@2 work X0 Z0 > X5 Z0"}));
  // Anywhere else it is refused as any byte outside G-code text.
  EXPECT_THROW(ReplayGCode("M3 S255\n\xEF\xBB\xBFG1 X5 F100\n", recorder, {}), EReplayError);
}

// However the program's bytes are cut into pieces, an empty first piece or
// the mark itself cut in two included.
TEST(ProgramStart, ByteOrderMarkIsSkippedHoweverTheBytesAreCut) {
  const std::string program = "\xEF\xBB\xBFM3 S255\nG1 X5 F100\n";
  for (std::size_t cut = 0; cut <= 4; ++cut) {
    TWorkRecorder recorder;
    TReplayStream stream(recorder);
    stream.Feed(program.substr(0, cut));
    stream.Feed(program.substr(cut));
    EXPECT_EQ(stream.Finish().Lines, 2u) << cut;
    EXPECT_EQ(recorder.Moves, (std::vector<std::string>{"@1 sync", "@2 work X0 Z0 > X5 Z0"})) << cut;
  }
  // A program of the mark's first byte alone is that byte, refused as no text.
  TWorkRecorder recorder;
  EXPECT_THROW(ReplayGCode("\xEF", recorder, {}), EReplayError);
}

TEST(BurnRuleOfJob, TakesTheFirmwareToolModeAndLaserHeight) {
  TGCodeJob job;
  job.ControllerText = "linuxcnc";
  job.ToolMode = kToolModeLaser;
  EXPECT_EQ(BurnRuleOf(job).Controller, TController::LinuxCnc);
  EXPECT_FALSE(BurnRuleOf(job).ZFeed);
  job.ToolMode = kToolModeZFeed;
  job.OffsetZText = "20";
  ASSERT_TRUE(BurnRuleOf(job).ZFeed);
  EXPECT_EQ(BurnRuleOf(job).ZFeed->Laser, 20);
  job.OffsetZText = "0";  // not beyond the working height: no laser height
  EXPECT_EQ(BurnRuleOf(job).ZFeed->Laser, kZFeedHeights.Laser);
  job.ControllerText = "foo";
  EXPECT_EQ(BurnRuleOf(job).Controller, TController::Classic);
}

}  // namespace
}  // namespace leiterbahn

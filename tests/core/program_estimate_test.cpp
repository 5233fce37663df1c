#include "machine/program_estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "machine/gcode_summary.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"
#include "io/text_file.h"

namespace leiterbahn {
namespace {

using testing_support::CrLfLines;
using testing_support::TTempFolder;

// A straight move from rest to rest that reaches its speed.
double RestToRestSeconds(double millimetres, double speed, double acceleration) {
  return speed / acceleration + millimetres / speed;
}

TProgramEstimate Estimate(const std::vector<std::string>& lines, const TEstimateSettings& settings = {}) {
  return EstimateGCode(CrLfLines(lines), settings);
}

TEST(ProgramEstimate, ToolSwitchBetweenMovesStopsTheMachineAndShowsItsCost) {
  const TProgramEstimate e = Estimate({"M3 S255", "G1 X50 F1200", "M5", "G1 X100"});
  // The switch on comes at rest and costs nothing; M5 stops between the moves.
  EXPECT_EQ(e.Time.ForcedStops, 1u);
  EXPECT_NEAR(e.Time.Seconds, 2 * RestToRestSeconds(50, 20, 500), 1e-9);
  EXPECT_NEAR(e.WithoutForcedStopsSeconds.value(), RestToRestSeconds(100, 20, 500), 1e-9);
  EXPECT_NEAR(e.FeedOnlySeconds, 100 / 20.0, 1e-9);
  EXPECT_EQ(e.Counts.Lines, 4u);
}

TEST(ProgramEstimate, DwellCountsMillisecondsOrSecondsByTheFirmware) {
  const std::vector<std::string> program = {"G1 X100 F1200", "G4 P5000", "G1 X0"};
  const TProgramEstimate classic = Estimate(program);
  EXPECT_DOUBLE_EQ(classic.Time.DwellSeconds, 5);
  EXPECT_NEAR(classic.Time.Seconds, 2 * 5.04 + 5, 1e-9);
  EXPECT_NEAR(classic.FeedOnlySeconds, 10 + 5, 1e-9);

  TEstimateSettings grbl;
  grbl.DwellUnit = TDwellUnit::Seconds;
  EXPECT_DOUBLE_EQ(Estimate(program, grbl).Time.DwellSeconds, 5000);
}

TEST(ProgramEstimate, RapidsRunAtTheirFOnMarlinAndAtTheMaximumRateOnGrbl) {
  TEstimateSettings settings;
  settings.Values.MaxRate = {3000, 3000, 3000};
  const std::vector<std::string> program = {"G0 X100", "G0 X0 F600", "G0 X100 F6000"};
  const TProgramEstimate marlin = Estimate(program, settings);
  // No F yet: the maximum rate; then the F in force, capped by the maximum rate.
  EXPECT_NEAR(marlin.Time.Seconds, 2 * RestToRestSeconds(100, 50, 500) + RestToRestSeconds(100, 10, 500), 1e-9);
  EXPECT_NEAR(marlin.FeedOnlySeconds, 10 + 1, 1e-9);  // the measure at programmed feeds takes the F

  settings.RapidRate = TRapidRate::MaximumRate;
  EXPECT_NEAR(Estimate(program, settings).Time.Seconds, 3 * RestToRestSeconds(100, 50, 500), 1e-9);
}

TEST(ProgramEstimate, ProgramAccelerationLinesCountUnlessTheUserGivesOne) {
  const std::vector<std::string> program = {"M201 X100 Y100", "M204 S50", "G1 X100 F1200"};
  const TProgramEstimate fromProgram = Estimate(program);
  EXPECT_NEAR(fromProgram.Time.Seconds, RestToRestSeconds(100, 20, 50), 1e-9);
  EXPECT_EQ(fromProgram.Limits.Acceleration, (std::array<double, 3>{100, 100, 500}));
  EXPECT_EQ(fromProgram.Assumed.Acceleration, (std::array<bool, 3>{false, false, true}));
  EXPECT_EQ(fromProgram.Assumed.MaxRate, (std::array<bool, 3>{true, true, true}));
  EXPECT_TRUE(fromProgram.Assumed.JunctionDeviation);

  TEstimateSettings user;
  user.Values.Acceleration = {400, std::nullopt, std::nullopt};
  user.Values.JunctionDeviation = 0.05;
  const TProgramEstimate overridden = Estimate(program, user);
  EXPECT_NEAR(overridden.Time.Seconds, RestToRestSeconds(100, 20, 400), 1e-9);
  EXPECT_FALSE(overridden.Limits.MoveAcceleration);
  EXPECT_EQ(overridden.Limits.Acceleration, (std::array<double, 3>{400, 100, 500}));
  EXPECT_DOUBLE_EQ(overridden.Limits.JunctionDeviation, 0.05);
  EXPECT_FALSE(overridden.Assumed.JunctionDeviation);
}

// One forced stop and the end: two stops, each waiting the idle delay; the
// cost of the stops holds the one of the forced stop.
TEST(ProgramEstimate, TheIdleDelayIsTheUsersElseTheFirmwares) {
  const std::vector<std::string> program = {"M3 S255", "G1 X50 F1200", "M5", "G1 X100"};
  const auto estimate = [&](TController controller, std::optional<double> user) {
    TEstimateSettings settings;
    SetFirmwareTiming(settings, controller);
    settings.Values.IdleDelay = user;
    return Estimate(program, settings);
  };
  const TProgramEstimate classic = estimate(TController::Classic, std::nullopt);
  EXPECT_EQ(classic.Time.Stops, 2u);
  EXPECT_DOUBLE_EQ(classic.Time.IdleSeconds, 0);
  EXPECT_FALSE(classic.Assumed.IdleDelay);

  const TProgramEstimate grbl = estimate(TController::Grbl, std::nullopt);
  EXPECT_NEAR(grbl.Time.IdleSeconds, 2 * 0.025, 1e-12);
  EXPECT_NEAR(grbl.Time.Seconds - classic.Time.Seconds, 2 * 0.025, 1e-9);
  EXPECT_NEAR(*grbl.WithoutForcedStopsSeconds - *classic.WithoutForcedStopsSeconds, 0.025, 1e-9);
  EXPECT_TRUE(grbl.Assumed.IdleDelay);

  const TProgramEstimate none = estimate(TController::Grbl, kNoIdleDelay);
  EXPECT_EQ(none.Time.Seconds, classic.Time.Seconds);
  EXPECT_FALSE(none.Assumed.IdleDelay);
  EXPECT_NEAR(estimate(TController::Marlin, 40).Time.IdleSeconds, 2 * 0.040, 1e-12);
  EXPECT_DOUBLE_EQ(estimate(TController::Grbl, 0).Time.IdleSeconds, 0);
}

TEST(ProgramEstimate, HomingIsNotTimedAndTheNextMoveStartsAtZero) {
  const TProgramEstimate e = Estimate({"G1 X100 F1200", "G28", "G1 X50"});
  EXPECT_NEAR(e.Time.Seconds, 5.04 + RestToRestSeconds(50, 20, 500), 1e-9);
  EXPECT_EQ(e.Time.ForcedStops, 0u);
}

TEST(ProgramEstimate, RefusesProgramsItCannotTimeNamingTheLine) {
  const auto message = [](const std::vector<std::string>& lines) -> std::string {
    try {
      Estimate(lines);
    } catch (const EReplayError& error) {
      return error.what();
    }
    return "no error";
  };
  EXPECT_EQ(message({"G1 X1 F100", "M201 X0 Y500"}).rfind("Zeile 2: M201 X \"0.00\" ist ungültig: erlaubt", 0), 0u);
  EXPECT_EQ(message({"M204 S-5"}).rfind("Zeile 1: M204 \"-5.00\" ist ungültig", 0), 0u);
  EXPECT_EQ(message({"G4 P-5"}), "Zeile 1: G4 mit negativer Wartezeit");
  EXPECT_EQ(message({"G91"}), "Zeile 1: G91 wird nicht unterstützt");
  const std::string huge(308, '9');  // about 10^308: the length overflows
  EXPECT_EQ(message({"G1 X1 F100", "G1 X" + huge}), "Zeile 2: die Bewegung ist zu lang für eine Zeitschätzung");
}

// grbl refuses a G1 at a feed of 0 or below (error:22, error:4) rather than
// run it at some rate; a travel before any F passes, as the classic
// program's first move needs.
TEST(ProgramEstimate, RefusesAFeedMoveAtFZeroOrBelowNamingTheLine) {
  struct TCase {
    std::vector<std::string> Lines;
    const char* Message;
  };
  const TCase cases[] = {
      {{"G1 X10 F0"}, "Zeile 1: G1 mit F0: der Vorschub muss über 0 liegen"},
      {{"G1 X1 F100", "G1 X10 F-1"}, "Zeile 2: G1 mit F-1: der Vorschub muss über 0 liegen"},
      {{"G0 X1 F-2.5", "G1 X10"}, "Zeile 2: G1 mit F-2.5: der Vorschub muss über 0 liegen"},
      {{"M3 S255", "G1 X10"}, "Zeile 2: G1 mit eingeschaltetem Werkzeug, aber ohne Vorschub (F)"},
      {{"G1 X10", "M3 S255", "G0 X0 F0", "G1 X5 F100"}, nullptr},  // a travel before any F, a G0 at F0
  };
  for (const TCase& c : cases) {
    try {
      const TProgramEstimate e = EstimateGCode(CrLfLines(c.Lines), {});
      EXPECT_EQ(c.Message, nullptr) << c.Lines.back();
      EXPECT_EQ(e.Time.Blocks, 3u);
    } catch (const EReplayError& error) {
      EXPECT_STREQ(error.what(), c.Message);
    }
  }
}

// A program with CR line ends is as many lines to the estimate as to the machine.
TEST(ProgramEstimate, CountsTheLinesOfAProgramWithCarriageReturns) {
  const TProgramEstimate e = EstimateGCode("G21\rG90\rG0 X10 Y12 F3000\rM3 S255\rG1 X18 F1200\rM5\r", {});
  EXPECT_EQ(e.Counts.Lines, 6u);
  EXPECT_EQ(e.Time.Blocks, 2u);
  EXPECT_EQ(e.Time.ForcedStops, 2u);  // M3 after the G0, and M5 at the end
}

// The generator's own program: the feed-only figure agrees with the
// converter's measure, and acceleration and stops only add to it.
TEST(ProgramEstimate, WorkedExampleAgreesWithTheMeasureAtProgrammedFeeds) {
  TTempFolder folder;
  const TGCodeJob job = testing_support::WorkedExampleJob(folder.File("example.gcode"));
  Generate(job, nullptr, nullptr);
  const TGCodeSummary measured = MeasureGCodeFile(job.OutputFileName, ToolSwitchesOf(job));
  const TProgramEstimate e = EstimateGCodeFile(job.OutputFileName, {});

  EXPECT_NEAR(e.FeedOnlySeconds, measured.Seconds, 1e-9);
  EXPECT_GT(e.WithoutForcedStopsSeconds.value(), measured.Seconds);
  EXPECT_GT(e.Time.Seconds, e.WithoutForcedStopsSeconds.value());
  // M3 and M5 around the frame and M5 after line 1's copper run stop the
  // machine; line 1's M3 comes after the pause, at rest.
  EXPECT_EQ(e.Counts.Synchronizations, 4u);
  EXPECT_EQ(e.Time.ForcedStops, 3u);
  EXPECT_EQ(e.Counts.Lines, measured.Lines);
  EXPECT_NEAR(e.Time.Seconds, EstimateGCode(testing_support::ReadFileBytes(job.OutputFileName), {}).Time.Seconds,
              1e-12);
}

TEST(ProgramEstimate, MissingFileIsTheFileLayersError) {
  TTempFolder folder;
  EXPECT_THROW(EstimateGCodeFile(folder.File("none.gcode"), {}), EInOutError);
}

}  // namespace
}  // namespace leiterbahn

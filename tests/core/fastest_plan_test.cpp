// The order chosen by the estimate: the candidates a job gets, the fastest
// of them by the timer with ties to the first, the choice named with the
// runner-up; on pads in rings within a pour, with the real estimate, never
// slower than rows or plain bands.
#include "raster/fastest_plan.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "job/raster_order.h"
#include "machine/program_estimate.h"
#include "picture/classed_picture.h"
#include "support/cell_rows.h"
#include "support/program_in_memory.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

using testing_support::ClassesOf;

TGCodeJob AutoJob(const std::string& output, const testing_support::TRows& rows, int toolMode) {
  TGCodeJob job = testing_support::WorkedExampleJob(output);
  const auto classes = std::make_shared<const TClassedPicture>(ClassesOf(rows));
  job.Width = classes->Width();
  job.Height = classes->Height();
  job.Picture = TJobPicture::Classed(classes, 128);
  job.PitchX = job.PitchY = 0.0847;
  job.ControllerText = "grbl";
  job.LaserPowerText = "255";
  job.ToolMode = toolMode;
  job.OrderText = "automatisch";
  return job;
}

const testing_support::TRows kRingedPads = {"##########", "#...##...#", "#.#.##.#.#", "#...##...#",
                                            "##########", "###.#..###", "##.###.###", "##########"};

std::vector<std::string> NamesOf(const std::vector<TPlanCandidate>& candidates) {
  std::vector<std::string> names;
  for (const TPlanCandidate& c : candidates)
    names.push_back(c.Name + " = " + c.Plan.Job.OrderText + "/" + c.Plan.Job.BridgeText);
  return names;
}

class FastestPlanTest : public testing::Test {
 protected:
  testing_support::TTempFolder folder_;
};

TEST_F(FastestPlanTest, CandidatesAreBandsBridgedBandsAndRowsInZNoBridges) {
  const TGCodeJob laser = AutoJob(folder_.File("out.gcode"), kRingedPads, kToolModeLaser);
  EXPECT_EQ(NamesOf(PlanCandidates(PlanProgram(laser))),
            (std::vector<std::string>{"Bänder = Bänder/", "Bänder, Brücken bis 0.25 mm = Bänder/0.25",
                                      "Bänder, Brücken bis 0.50 mm = Bänder/0.50", "Zeilen = Zeilen/"}));
  TGCodeJob own = laser;
  own.BridgeText = "0,25";
  EXPECT_EQ(NamesOf(PlanCandidates(PlanProgram(own))),
            (std::vector<std::string>{"Bänder, Brücken bis 0.25 mm = Bänder/0,25",
                                      "Bänder, Brücken bis 0.50 mm = Bänder/0.50", "Zeilen = Zeilen/"}));
  TGCodeJob z = AutoJob(folder_.File("out.gcode"), kRingedPads, kToolModeZFeed);
  EXPECT_EQ(NamesOf(PlanCandidates(PlanProgram(z))),
            (std::vector<std::string>{"Bänder = Bänder/", "Zeilen = Zeilen/"}));
  z.BridgeText = "0.25";  // read, and left unused in Z
  EXPECT_EQ(NamesOf(PlanCandidates(PlanProgram(z))),
            (std::vector<std::string>{"Bänder = Bänder/0.25", "Zeilen = Zeilen/"}));
}

// A timer from a table of the candidates' times: the fastest is chosen,
// a tie goes to the candidate listed first, the runner-up is the next
// fastest; a job that does not ask is planned as it asks.
TEST_F(FastestPlanTest, ChoosesTheFastestByTheTimerAndNamesTheRunnerUp) {
  const TGCodeJob job = AutoJob(folder_.File("out.gcode"), kRingedPads, kToolModeLaser);
  struct TCase {
    std::map<std::string, double> Seconds;  // by order and bridge text
    const char* Choice;
  };
  const std::vector<TCase> cases = {
      {{{"Bänder/", 70}, {"Bänder/0.25", 65}, {"Bänder/0.50", 66}, {"Zeilen/", 90}},
       "Reihenfolge automatisch: Bänder, Brücken bis 0.25 mm (0:01:05), die nächste: Bänder, Brücken bis 0.50 mm "
       "(0:01:06)"},
      {{{"Bänder/", 70}, {"Bänder/0.25", 70}, {"Bänder/0.50", 80}, {"Zeilen/", 3700}},
       "Reihenfolge automatisch: Bänder (0:01:10), die nächste: Bänder, Brücken bis 0.25 mm (0:01:10)"},
      {{{"Bänder/", 90},
        {"Bänder/0.25", std::numeric_limits<double>::infinity()},
        {"Bänder/0.50", 91},
        {"Zeilen/", 60}},
       "Reihenfolge automatisch: Zeilen (0:01:00), die nächste: Bänder (0:01:30)"},
  };
  for (const TCase& c : cases) {
    const TProgramPlan plan = PlanProgram(job, [&](const TProgramPlan& candidate) {
      return c.Seconds.at(candidate.Job.OrderText + "/" + candidate.Job.BridgeText);
    });
    EXPECT_EQ(plan.Job.OrderChoice, c.Choice);
    EXPECT_NE(testing_support::ProgramInMemory(plan.Job).find("; " + std::string(c.Choice).substr(0, 20)),
              std::string::npos);
  }
  TGCodeJob bands = job;
  bands.OrderText = "Bänder";
  bool timed = false;
  const TProgramPlan asked = PlanProgram(bands, [&](const TProgramPlan&) { return timed = true, 0.0; });
  EXPECT_FALSE(timed);
  EXPECT_EQ(asked.Job.OrderChoice, "");
  EXPECT_EQ(PlanProgram(job).Job.OrderText, "Bänder");  // no timer: bands
}

double EstimatedSeconds(const TGCodeJob& job) {
  TEstimateSettings settings;
  settings.DwellUnit = TDwellUnit::Seconds;
  settings.RapidRate = TRapidRate::MaximumRate;
  settings.TimeWithoutForcedStops = false;
  return EstimateGCode(testing_support::ProgramInMemory(job), settings).Time.Seconds;
}

// With the estimate itself: never slower than rows or plain bands.
TEST_F(FastestPlanTest, WithTheEstimateNeverSlowerThanRowsOrBands) {
  const TGCodeJob job = AutoJob(folder_.File("out.gcode"), kRingedPads, kToolModeLaser);
  const TProgramPlan plan =
      PlanProgram(job, [](const TProgramPlan& candidate) { return EstimatedSeconds(candidate.Job); });
  const double chosen = EstimatedSeconds(plan.Job);
  TGCodeJob rows = job, bands = job;
  rows.OrderText = "Zeilen";
  bands.OrderText = "Bänder";
  EXPECT_LE(chosen, EstimatedSeconds(rows)) << plan.Job.OrderChoice;
  EXPECT_LE(chosen, EstimatedSeconds(bands)) << plan.Job.OrderChoice;
}

}  // namespace
}  // namespace leiterbahn

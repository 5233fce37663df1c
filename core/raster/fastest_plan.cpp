/*
 * Builds the candidate plans of one job, times them all at once through the caller's timer and
 * returns a copy of the fastest, its OrderChoice naming the winner and the runner-up. Each
 * candidate is a full copy of the plan, differing only in its order and bridge texts. Ties keep
 * the earlier candidate, so plain bands win where nothing is quicker.
 */
#include "raster/fastest_plan.h"

#include <cmath>
#include <cstddef>
#include <future>
#include <limits>

#include "io/clock_text.h"
#include "io/number_text.h"
#include "job/raster_order.h"

namespace leiterbahn {

namespace {

TPlanCandidate Candidate(const TProgramPlan& plan, std::string name, const char* order, std::string bridge) {
  TPlanCandidate candidate{std::move(name), plan, 0};
  candidate.Plan.Job.OrderText = order;
  candidate.Plan.Job.BridgeText = std::move(bridge);
  return candidate;
}

std::string BridgeName(double mm) { return "Bänder, Brücken bis " + FormatFixed(mm, 2, '.') + " mm"; }

bool AsksForTheChoice(const TProgramPlan& plan) {
  return plan.Rings == nullptr && plan.Settings.Controller != TController::Classic &&
         RasterOrderOf(plan.Job) == TRasterOrder::Auto;
}

// A candidate the timer cannot time (+inf) reads "ohne Schätzung" rather than a clock time.
std::string TimeText(double seconds) { return std::isfinite(seconds) ? ClockText(seconds) : "ohne Schätzung"; }

std::string ChoiceText(const TPlanCandidate& chosen, const TPlanCandidate* runnerUp) {
  std::string text = "Reihenfolge automatisch: " + chosen.Name + " (" + TimeText(chosen.Seconds) + ")";
  if (runnerUp != nullptr) text += ", die nächste: " + runnerUp->Name + " (" + TimeText(runnerUp->Seconds) + ")";
  return text;
}

}  // namespace

std::vector<TPlanCandidate> PlanCandidates(const TProgramPlan& plan) {
  const bool laser = plan.Job.ToolMode == kToolModeLaser;  // a tool in Z is not bridged
  // 0 stands for no bridge: a tool in Z, or a job without a bridge length.
  const double ownBridge = laser ? BridgeLengthOf(plan.Job).value_or(0) : 0;  // 0: none
  std::vector<TPlanCandidate> candidates;
  candidates.push_back(
      Candidate(plan, ownBridge > 0 ? BridgeName(ownBridge) : "Bänder", "Bänder", plan.Job.BridgeText));
  // A bridge length equal to the job's own is skipped, so with 0.25 mm the list is: 0.25 mm, 0.5
  // mm, rows.
  if (laser)
    for (const double mm : kCandidateBridgesMm)
      if (ownBridge != mm)
        candidates.push_back(Candidate(plan, BridgeName(mm), "Bänder", FormatFixed(mm, 2, '.')));
  candidates.push_back(Candidate(plan, "Zeilen", "Zeilen", ""));
  return candidates;
}

TProgramPlan ChooseFastestPlan(const TProgramPlan& plan, const TPlanTimer& timer) {
  if (!AsksForTheChoice(plan)) return plan;
  std::vector<TPlanCandidate> candidates = PlanCandidates(plan);
  // Without a timer there are no times to compare, so the first candidate wins: plain bands with
  // the job's own bridge.
  if (!timer) return candidates.front().Plan;
  std::vector<std::future<double>> times;
  for (const TPlanCandidate& candidate : candidates)
    times.push_back(std::async(std::launch::async, [&timer, &candidate] { return timer(candidate.Plan); }));
  for (std::size_t i = 0; i < candidates.size(); ++i) candidates[i].Seconds = times[i].get();
  std::size_t fastest = 0;
  // Strict < keeps the earlier candidate on ties.
  for (std::size_t i = 1; i < candidates.size(); ++i)
    if (candidates[i].Seconds < candidates[fastest].Seconds) fastest = i;
  const TPlanCandidate* runnerUp = nullptr;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (i != fastest && (runnerUp == nullptr || candidates[i].Seconds < runnerUp->Seconds)) runnerUp = &candidates[i];
  TProgramPlan chosen = candidates[fastest].Plan;
  chosen.Job.OrderChoice = ChoiceText(candidates[fastest], runnerUp);
  return chosen;
}

}  // namespace leiterbahn

// The order chosen by the estimate ("Reihenfolge: automatisch"): a few
// candidate plans of one job (rows; bands; bands with the bridge lengths
// worth trying) are each timed by the caller's model of the machine, and
// the fastest is written. The raster does not know the machine's model
// (machine/ follows programs, it is never seen from here): the caller
// hands in a timer, which follows a candidate's program and gives its
// seconds; the converter and the window time with the summary's estimate
// at the user's machine values. Ties go to the candidate listed first, so
// that plain bands stay where nothing is quicker.
//
//   // "Reihenfolge: automatisch"; PlanProgram(job, timer) calls it
//   const TProgramPlan fastest = ChooseFastestPlan(plan, [&](const TProgramPlan& candidate) {
//     return SecondsOf(candidate);   // a measure following the candidate's run
//   });
//   fastest.Job.OrderChoice;         // "Reihenfolge automatisch: Bänder, Brücken bis 0.25 mm (0:05:58), ..."
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "raster/gcode_generator.h"

namespace leiterbahn {

// TPlanTimer (gcode_generator.h): the machine time of a candidate's
// program, s; +inf when it cannot be timed. It is called for several
// candidates at once, from threads of their own.

// The bridge lengths, mm, that the candidates try beyond plain bands: on
// boards whose pads sit in rings of free cells bridging 0.25 to 0.5 mm
// pays, 1 mm is slower everywhere measured.
inline constexpr double kCandidateBridgesMm[] = {0.25, 0.5};

struct TPlanCandidate {
  std::string Name;  // "Zeilen", "Bänder", "Bänder, Brücken bis 0.25 mm"
  TProgramPlan Plan;
  double Seconds = 0;
};

// The candidates of a plan whose job asks for the order chosen by the
// estimate, in the order ties go by, not yet timed: plain bands (with the
// job's own bridge length, if it has one), bands with each further bridge
// length (laser programs only: a tool in Z is not bridged), and rows.
std::vector<TPlanCandidate> PlanCandidates(const TProgramPlan& plan);

// The fastest candidate's plan by timer, its job's OrderChoice naming it,
// its time and the runner-up's. The candidates are timed at the same time,
// each on a thread of its own. A plan that does not ask for the choice is
// returned as it is; without a timer a plan that asks for it gets bands.
TProgramPlan ChooseFastestPlan(const TProgramPlan& plan, const TPlanTimer& timer);

}  // namespace leiterbahn

// libFuzzer target: any bytes as a G-code program for the machine-time
// estimate. The first byte picks the firmware's forms and the planner's
// buffer. A program the replay or the estimate refuses throws EReplayError;
// any other outcome must be finite times that add up, no faster with the
// forced stops than without them, and never an endless loop.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "machine/program_estimate.h"

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "estimate_fuzz: %s\n", what);
  std::abort();
}

bool FiniteAndNotNegative(double value) { return std::isfinite(value) && value >= 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using namespace leiterbahn;
  TEstimateSettings settings;
  settings.DwellUnit = (data[0] & 1) != 0 ? TDwellUnit::Seconds : TDwellUnit::Milliseconds;
  settings.RapidRate = (data[0] & 2) != 0 ? TRapidRate::MaximumRate : TRapidRate::ProgrammedFeed;
  settings.BufferSlots = 2 + (data[0] >> 2);
  const std::string_view program(reinterpret_cast<const char*>(data + 1), size - 1);
  TProgramEstimate e;
  try {
    e = EstimateGCode(program, settings);
  } catch (const EReplayError&) {
    return 0;
  }
  const TMotionTime& t = e.Time;
  Check(FiniteAndNotNegative(t.Seconds) && FiniteAndNotNegative(t.CruiseSeconds) &&
            FiniteAndNotNegative(t.AccelerationSeconds) && FiniteAndNotNegative(t.DwellSeconds) &&
            FiniteAndNotNegative(e.WithoutForcedStopsSeconds.value_or(0)) && FiniteAndNotNegative(e.FeedOnlySeconds),
        "a time is negative or not finite");
  const double tolerance = 1e-9 * (1 + t.Seconds);
  Check(std::fabs(t.CruiseSeconds + t.AccelerationSeconds + t.DwellSeconds - t.Seconds) <= tolerance,
        "the parts do not add up");
  Check(e.WithoutForcedStopsSeconds.value_or(0) <= t.Seconds + tolerance, "faster with the forced stops than without");
  Check(t.ForcedStops <= e.Counts.Synchronizations, "more stops than synchronisations");
  return 0;
}

// The parts of the machine-time estimate on their own: the planner fed a
// raster of short X moves with a tool switch before each (ns per move), and
// the whole estimate of a program held in memory, replay included (bytes per
// second), next to the replay alone with a sink that does nothing.
//
//   motion_estimate_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>

#include "machine/gcode_replay.h"
#include "machine/motion_estimate.h"
#include "machine/program_estimate.h"

namespace {

using namespace leiterbahn;

// Lines of 400 runs of 0.1 to 0.5 mm, each switched, with a return and a
// step in Y after each line, as the classic program runs them.
constexpr int kRunsPerLine = 400;
constexpr int kLines = 250;

double RunLength(int run) { return 0.1 + 0.1 * (run % 5); }

void PlannerRaster(benchmark::State& state) {
  for (auto _ : state) {
    TMotionPlanner planner(TMotionLimits{});
    for (int line = 0; line < kLines; ++line) {
      double x = 0;
      for (int run = 0; run < kRunsPerLine; ++run) {
        planner.ForcedStop();
        x += RunLength(run);
        planner.MoveTo({x, line * 0.05, 0}, 1200);
      }
      planner.ForcedStop();
      planner.MoveTo({0, line * 0.05, 0}, 3000);
      planner.MoveTo({0, (line + 1) * 0.05, 0}, 3000);
    }
    benchmark::DoNotOptimize(planner.Finish());
  }
  state.SetItemsProcessed(state.iterations() * kLines * (kRunsPerLine + 2));
}
BENCHMARK(PlannerRaster)->Unit(benchmark::kMillisecond);

const std::string& RasterProgram() {
  static const std::string program = [] {
    std::string text = "M201 X500 Y500\r\nM204 S500\r\n";
    for (int line = 0; line < kLines; ++line) {
      double x = 0;
      for (int run = 0; run < kRunsPerLine; ++run) {
        text += run % 2 == 0 ? "M3 S255\r\n" : "M5\r\n";
        x += RunLength(run);
        text += "G01 X" + std::to_string(x) + " F1200\r\n";
      }
      text += "M5 ;Ruecklauf\r\nG00 X0 F3000 ;Ruecklauf\r\nG00 Y" + std::to_string((line + 1) * 0.05) +
              " F3000 ;Ruecklauf\r\n";
    }
    return text;
  }();
  return program;
}

void EstimateInMemory(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EstimateGCode(RasterProgram(), {}));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(RasterProgram().size()));
}
BENCHMARK(EstimateInMemory)->Unit(benchmark::kMillisecond);

void ReplayAlone(benchmark::State& state) {
  TReplaySink nothing;
  for (auto _ : state) benchmark::DoNotOptimize(ReplayGCode(RasterProgram(), nothing));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(RasterProgram().size()));
}
BENCHMARK(ReplayAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

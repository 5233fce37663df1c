// The parts of the machine-time estimate on their own: the planner fed a
// raster of short X moves with a tool switch before each (ns per move), and
// the whole estimate of a program held in memory, replay included (bytes per
// second), next to the replay alone with a sink that does nothing. A
// program with an M204 before every move, whose changes of the limits
// must not cost a clearing of the planner's tables each. And the summary's
// follower on the benchmarks' board, split: the run that makes the program
// for a follower that does nothing (generating), the meter alone, the
// estimate alone, and both, as the converter's summary follows them.
//
//   motion_estimate_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench_jobs.h"
#include "machine/gcode_replay.h"
#include "machine/gcode_summary.h"
#include "machine/motion_estimate.h"
#include "machine/program_estimate.h"
#include "machine/program_measure.h"
#include "raster/program_output.h"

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

// Moves of 0.1 mm, each after an M204 that alternates between two values.
const std::string& AccelerationChangesProgram() {
  static const std::string program = [] {
    std::string text;
    for (int move = 0; move < 20000; ++move)
      text += std::string(move % 2 == 0 ? "M204 S500" : "M204 S800") + "\r\nG01 X" + std::to_string(move * 0.1) +
              " F1200\r\n";
    return text;
  }();
  return program;
}

void EstimateAccelerationChanges(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EstimateGCode(AccelerationChangesProgram(), {}));
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(EstimateAccelerationChanges)->Unit(benchmark::kMillisecond);

// ---- The summary's follower on the board, split ---------------------------

// Classed once, as the converter classes the picture at its load, so that
// each run below is what the summary's run costs.
const TGCodeJob& BoardJob() {
  static const TGCodeJob job = [] {
    TGCodeJob board = bench::BenchJob(bench::DrawBenchBoard(), bench::kBenchBoardPitch,
                                      bench::BenchOutputPath("bench-estimate-board.gcode"));
    board.Picture = TJobPicture::Classed(TBitmap24(*board.Picture), 128);
    return board;
  }();
  return job;
}

TEstimateSettings SummarySettings() {
  TEstimateSettings settings;
  settings.TimeWithoutForcedStops = false;  // as the converter's summary
  return settings;
}

class TNoFollower final : public TLineFollower {
 public:
  void Text(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.size()); }
  void FormLine(const TLineForm&, std::string_view line, double x, double) override {
    benchmark::DoNotOptimize(x + static_cast<double>(line.size()));
  }
};

class TMeterFollower final : public TLineFollower {
 public:
  explicit TMeterFollower(const TGCodeJob& job) : meter_(ToolSwitchesOf(job)) {}
  void Text(std::string_view bytes) override { meter_.Feed(bytes); }
  void FormLine(const TLineForm& form, std::string_view line, double x, double y) override {
    meter_.FeedForm(form, line, x, y);
  }
  TGCodeSummary Finish() { return meter_.Finish(); }

 private:
  TGCodeMeter meter_;
};

class TEstimateFollower final : public TLineFollower {
 public:
  TEstimateFollower() : sink_(SummarySettings()), replay_(sink_) {}
  void Text(std::string_view bytes) override { replay_.Feed(bytes); }
  void FormLine(const TLineForm& form, std::string_view line, double x, double y) override {
    replay_.FeedForm(form, line, x, y);
  }
  TProgramEstimate Finish() { return sink_.Finish(replay_.Finish()); }

 private:
  TEstimateSink sink_;
  TReplayStream replay_;
};

template <typename TFollower>
void FollowBoard(benchmark::State& state, TFollower& follower) {
  Generate(
      BoardJob(), nullptr, nullptr, [&follower] { return std::make_unique<TFollowerOutput>(follower); });
  benchmark::DoNotOptimize(state.iterations());
}

void FollowerGenerating(benchmark::State& state) {
  for (auto _ : state) {
    TNoFollower follower;
    FollowBoard(state, follower);
  }
}
void FollowerMeter(benchmark::State& state) {
  for (auto _ : state) {
    TMeterFollower follower(BoardJob());
    FollowBoard(state, follower);
    benchmark::DoNotOptimize(follower.Finish());
  }
}
void FollowerEstimate(benchmark::State& state) {
  for (auto _ : state) {
    TEstimateFollower follower;
    FollowBoard(state, follower);
    benchmark::DoNotOptimize(follower.Finish());
  }
}
void FollowerMeasure(benchmark::State& state) {
  for (auto _ : state) {
    TProgramMeasure follower(ToolSwitchesOf(BoardJob()), SummarySettings());
    FollowBoard(state, follower);
    benchmark::DoNotOptimize(follower.Finish());
  }
}
BENCHMARK(FollowerGenerating)->Unit(benchmark::kMillisecond);
BENCHMARK(FollowerMeter)->Unit(benchmark::kMillisecond);
BENCHMARK(FollowerEstimate)->Unit(benchmark::kMillisecond);
BENCHMARK(FollowerMeasure)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

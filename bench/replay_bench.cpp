// The replay, the check and the back-plot on the program of the board of
// 4724 x 7559 pixels (100 x 160 mm at 1200 dpi), held in memory, next to
// the floor of finding its line ends (memchr), which any reader of lines
// pays. bench/verify.sh measures the same end to end with the files.
//
//   replay_bench [--benchmark_filter=...]      the program goes to $LEITERBAHN_BENCH_DIR or /tmp
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "machine/backplot.h"
#include "bench_jobs.h"
#include "raster/gcode_generator.h"
#include "machine/gcode_replay.h"
#include "machine/gcode_verify.h"
#include "pcb_drawing.h"
#include "io/text_file.h"

namespace {

using namespace leiterbahn;

struct TBoard {
  TGCodeJob Job;
  std::string Program;
};

const TBoard& Board() {
  static const TBoard board = [] {
    TBoard b;
    TGCodeJob& job = b.Job;
    job = bench::BenchJob(bench::DrawBenchBoard(), bench::kBenchBoardPitch,
                          bench::BenchOutputPath("bench-replay.gcode"));
    job.Outline = job.PauseAfterOutline = job.Homing = false;
    Generate(job, nullptr, nullptr);
    ReadFileInPieces(job.OutputFileName, [&b](std::string_view piece) { b.Program.append(piece); });
    return b;
  }();
  return board;
}

void CountBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(Board().Program.size()) * state.iterations());
}

void BM_LineEnds(benchmark::State& state) {
  const std::string& program = Board().Program;
  for (auto _ : state) {
    std::size_t lines = 0;
    for (const char* p = program.data(), *end = p + program.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr; ++p)
      ++lines;
    benchmark::DoNotOptimize(lines);
  }
  CountBytes(state);
}

void BM_ReplayCounting(benchmark::State& state) {
  TReplayCounter counter;
  for (auto _ : state) benchmark::DoNotOptimize(ReplayGCode(Board().Program, counter));
  CountBytes(state);
}

void BM_VerifyCells(benchmark::State& state) {
  const TVerifyTarget target = VerifyTargetOf(Board().Job);
  for (auto _ : state) {
    const TVerifyReport report = VerifyGCode(Board().Program, target, {});
    if (!report.Passed()) state.SkipWithError("the board's program deviates");
  }
  CountBytes(state);
}

void BM_Backplot(benchmark::State& state) {
  const TReplayRun run = [](TReplaySink& sink) { return ReplayGCode(Board().Program, sink); };
  const TCellFrame frame = BackplotFrameOf(Board().Job);
  for (auto _ : state) benchmark::DoNotOptimize(DrawBackplot(run, frame, SurveyProgram(run), true));
  CountBytes(state);
}

BENCHMARK(BM_LineEnds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayCounting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backplot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

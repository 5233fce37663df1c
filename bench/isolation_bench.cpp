// Isolation rings on the realistic board (4724 x 7559 at 1200 dpi, 100 x
// 160 mm): its copper regions, the narrow gaps, one, two and three rings of
// a 0.1 mm beam, and the proof of the two rings; beside them, for scale,
// the board's raster program written to a file as the classic profile
// writes it (RasterProgram, run last: it holds the 24-bit picture). The
// board is drawn and classed before the timing starts; peakMiB is the most
// memory resident during the timed runs (the kernel's high-water mark,
// reset before them), the classes included.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "isolation/copper_regions.h"
#include "isolation/isolation_proof.h"
#include "isolation/isolation_rings.h"
#include "bench_jobs.h"
#include "isolation/narrow_gaps.h"
#include "pcb_drawing.h"
#include "raster/gcode_generator.h"

namespace {

using namespace leiterbahn;

constexpr double kPitch = 25.4 / 1200;

// Resets the resident set's high-water mark (Linux).
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;  // kB
  return 0;
}

const TClassedPicture& BoardClasses() {
  static const TClassedPicture classes =
      TClassedPicture::Of(demo::DrawPcbBoard(4724, 7559, 1200, 1), TPixelClassifier(128));
  return classes;
}

const TCopperRegions& BoardRegions() {
  static const TCopperRegions regions = TCopperRegions::Of(BoardClasses());
  return regions;
}

TIsolationSettings RingsOf(std::int32_t rings) {
  TIsolationSettings settings;
  settings.Rings = rings;
  settings.Beam = 0.1;
  settings.Pitches = {kPitch, kPitch};
  return settings;
}

void BM_CopperRegions(benchmark::State& state) {
  BoardRegions();
  ResetPeakMemory();
  for (auto _ : state) benchmark::DoNotOptimize(TCopperRegions::Of(BoardClasses()));
  state.counters["peakMiB"] = PeakMemoryMiB();
  state.counters["regions"] = BoardRegions().Count();
  state.counters["MiB"] = static_cast<double>(BoardRegions().MemoryBytes()) / (1 << 20);
}

void BM_NarrowGaps(benchmark::State& state) {
  BoardRegions();
  ResetPeakMemory();
  std::size_t gaps = 0;
  for (auto _ : state) gaps = NarrowGaps(BoardRegions(), {kPitch, kPitch}, 0.1).size();
  state.counters["peakMiB"] = PeakMemoryMiB();
  state.counters["gaps"] = static_cast<double>(gaps);
}

void BM_Rings(benchmark::State& state) {
  BoardRegions();
  ResetPeakMemory();
  std::vector<TIsolationRing> rings;
  for (auto _ : state) rings = IsolationRings(BoardClasses(), BoardRegions(), RingsOf(static_cast<std::int32_t>(state.range(0))));
  std::size_t points = 0;
  for (const TIsolationRing& ring : rings) points += ring.Points.size();
  state.counters["peakMiB"] = PeakMemoryMiB();
  state.counters["rings"] = static_cast<double>(rings.size());
  state.counters["points"] = static_cast<double>(points);
}

void BM_ProveTwoRings(benchmark::State& state) {
  const auto stripes = StripesOf(IsolationRings(BoardClasses(), BoardRegions(), RingsOf(2)));
  ResetPeakMemory();
  TIsolationProof proof;
  for (auto _ : state) proof = ProveIsolation(BoardRegions(), stripes, 0.1, {kPitch, kPitch});
  state.counters["peakMiB"] = PeakMemoryMiB();
  state.counters["workedCopper"] = static_cast<double>(proof.WorkedCopperCount);
  state.counters["joined"] = static_cast<double>(proof.JoinedCount);
}

BENCHMARK(BM_CopperRegions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NarrowGaps)->Unit(benchmark::kMillisecond);
void BM_RasterProgram(benchmark::State& state) {
  const TGCodeJob job = bench::BenchJob(bench::DrawBenchBoard(), kPitch, bench::BenchOutputPath("bench-isolation-board.gcode"));
  for (auto _ : state) Generate(job, nullptr, nullptr);
}

BENCHMARK(BM_Rings)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProveTwoRings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RasterProgram)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

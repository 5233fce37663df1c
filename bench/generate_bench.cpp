// Generate on two in-memory pictures: a board of 4724 x 7559 pixels
// (100 x 160 mm at 1200 dpi) and a worst case of alternating pixels of
// 2000 x 2000, each as the classic program and as the path raster for grbl
// with every path option on (the "Paths" cases). Each also has a floor:
// writing the same bytes with 128-byte writes, which is what the program's
// output buffer does and cannot beat. The "ToNull" cases write as the
// converter does, 64 KiB at a time, into /dev/null, without and with the
// summary's measure following the writes on the same thread ("Measured"):
// what the summary costs, apart from the file's own cost (the converter
// has it follow a second run on a thread of its own).
//
//   generate_bench [--benchmark_filter=...]      output goes to $LEITERBAHN_BENCH_DIR or /tmp
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "bench_jobs.h"
#include "raster/gcode_generator.h"
#include "machine/gcode_summary.h"
#include "machine/program_measure.h"
#include "raster/program_output.h"
#include "io/text_file.h"

namespace {

using namespace leiterbahn;

using bench::BenchJob;
using bench::BenchOutputPath;

const TGCodeJob& BoardJob() {
  static const TGCodeJob job =
      BenchJob(bench::DrawBenchBoard(), bench::kBenchBoardPitch, BenchOutputPath("bench-board.gcode"));
  return job;
}

const TGCodeJob& AlternatingJob() {
  static const TGCodeJob job = [] {
    TBitmap24 picture(2000, 2000);
    for (std::int32_t y = 0; y < 2000; ++y)
      for (std::int32_t x = (y % 2); x < 2000; x += 2) picture.SetPixel(x, y, TPixel::White());
    return BenchJob(std::move(picture), 0.05, BenchOutputPath("bench-alternating.gcode"));
  }();
  return job;
}

// The same job for grbl, scanned both ways, trimmed, with rapid gaps and overscan.
TGCodeJob PathsJob(const TGCodeJob& classic, const std::string& output) {
  TGCodeJob job = classic;
  job.ControllerText = "grbl";
  job.BidirectionalText = job.TrimText = "ja";
  job.RapidGapText = "3";
  job.OverscanText = "2";
  job.OutputFileName = output;
  return job;
}

const TGCodeJob& BoardPathsJob() {
  static const TGCodeJob job = PathsJob(BoardJob(), BenchOutputPath("bench-boardpaths.gcode"));
  return job;
}

const TGCodeJob& AlternatingPathsJob() {
  static const TGCodeJob job = PathsJob(AlternatingJob(), BenchOutputPath("bench-alternatingpaths.gcode"));
  return job;
}

void RunGenerate(benchmark::State& state, const TGCodeJob& job) {
  for (auto _ : state) Generate(job, nullptr, nullptr);
  const auto bytes = std::filesystem::file_size(job.OutputFileName);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}

// The same bytes as the last run of Generate, written 128 at a time.
void RunFloor(benchmark::State& state, const TGCodeJob& job) {
  if (!std::filesystem::exists(job.OutputFileName)) Generate(job, nullptr, nullptr);
  std::ifstream in(job.OutputFileName, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string copy = job.OutputFileName + ".floor";
  for (auto _ : state) {
    std::FILE* out = std::fopen(copy.c_str(), "wb");
    std::setvbuf(out, nullptr, _IONBF, 0);
    for (std::size_t at = 0; at < bytes.size(); at += 128)
      std::fwrite(bytes.data() + at, 1, std::min<std::size_t>(128, bytes.size() - at), out);
    std::fclose(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) * state.iterations());
  state.SetItemsProcessed(state.iterations());
}

// Writes into /dev/null as the converter does, counting the bytes, and
// hands every write to a follower where one is given.
class TCountingOutput final : public TProgramOutput {
 public:
  TCountingOutput(std::uint64_t& bytes, TLineFollower* follower)
      : file_(TOpenFile::ForWriting("/dev/null"), {.BufferSize = 64 * 1024}), bytes_(bytes), follower_(follower) {}
  void Write(std::string_view bytes) override {
    if (follower_ != nullptr) follower_->Text(bytes);
    bytes_ += bytes.size();
    file_.Write(bytes);
  }
  void WriteFormLine(const TLineForm& form, std::string_view line, double x, double y) override {
    if (follower_ != nullptr) follower_->FormLine(form, line, x, y);
    bytes_ += line.size();
    file_.Write(line);
  }
  void Close() override { file_.Close(); }

 private:
  TTextFileWriter file_;
  std::uint64_t& bytes_;
  TLineFollower* follower_;
};

TEstimateSettings SummarySettingsOf(const TGCodeJob& job) {
  TEstimateSettings settings;
  settings.TimeWithoutForcedStops = false;
  if (job.ControllerText == "grbl") {
    settings.DwellUnit = TDwellUnit::Seconds;
    settings.RapidRate = TRapidRate::MaximumRate;
  }
  return settings;
}

void RunToNull(benchmark::State& state, const TGCodeJob& job, bool measured) {
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    std::optional<TProgramMeasure> measure;
    if (measured) measure.emplace(ToolSwitchesOf(job), SummarySettingsOf(job));
    Generate(
        job, nullptr, nullptr, [&] { return std::make_unique<TCountingOutput>(bytes, measure ? &*measure : nullptr); });
    if (measure) benchmark::DoNotOptimize(measure->Finish());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_Generate_Board(benchmark::State& state) { RunGenerate(state, BoardJob()); }
void BM_ToNull_Board(benchmark::State& state) { RunToNull(state, BoardJob(), false); }
void BM_ToNull_Board_Measured(benchmark::State& state) { RunToNull(state, BoardJob(), true); }
void BM_ToNull_Alternating(benchmark::State& state) { RunToNull(state, AlternatingJob(), false); }
void BM_ToNull_Alternating_Measured(benchmark::State& state) { RunToNull(state, AlternatingJob(), true); }
void BM_ToNull_BoardPaths_Measured(benchmark::State& state) { RunToNull(state, BoardPathsJob(), true); }
void BM_ToNull_AlternatingPaths_Measured(benchmark::State& state) { RunToNull(state, AlternatingPathsJob(), true); }
void BM_Floor128_Board(benchmark::State& state) { RunFloor(state, BoardJob()); }
void BM_Generate_Alternating(benchmark::State& state) { RunGenerate(state, AlternatingJob()); }
void BM_Floor128_Alternating(benchmark::State& state) { RunFloor(state, AlternatingJob()); }

void BM_Generate_BoardPaths(benchmark::State& state) { RunGenerate(state, BoardPathsJob()); }
void BM_Floor128_BoardPaths(benchmark::State& state) { RunFloor(state, BoardPathsJob()); }
void BM_Generate_AlternatingPaths(benchmark::State& state) { RunGenerate(state, AlternatingPathsJob()); }
void BM_Floor128_AlternatingPaths(benchmark::State& state) { RunFloor(state, AlternatingPathsJob()); }

BENCHMARK(BM_Generate_Board)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor128_Board)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate_Alternating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor128_Alternating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate_BoardPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor128_BoardPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate_AlternatingPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor128_AlternatingPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToNull_Board)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToNull_Board_Measured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToNull_Alternating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToNull_Alternating_Measured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToNull_BoardPaths_Measured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToNull_AlternatingPaths_Measured)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

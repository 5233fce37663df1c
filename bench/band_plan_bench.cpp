// The band plan on the large board (4724 x 7559 pixels, 100 x 160 mm at
// 1200 dpi), on alternating cells (a band per copper cell, the ceiling
// case) and on the demo picture: the time to plan it, to walk its
// strokes and to resample the board to a line interval of 0.08 mm; and a
// cost model, run once per picture: the lengths of the plan's strokes, of
// the steps between the lines of a band and of the travels between bands,
// next to the rows the path raster works today (both ways, trimmed, G0
// over free gaps of 0.5 mm or more), and both given to the motion planner
// at the default machine values (500 mm/s², 6000 mm/min, laser feed
// 20 mm/s). The floor is the copper's length at the laser feed.
//
//   band_plan_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_jobs.h"
#include "machine/motion_estimate.h"
#include "picture/classed_picture.h"
#include "picture/picture_loader.h"
#include "raster/band_plan.h"
#include "raster/band_plan_cursor.h"
#include "picture/line_interval.h"

namespace {

using namespace leiterbahn;

constexpr double kLaserFeed = 1200;  // mm/min
constexpr double kRapidGapMm = 0.5;
constexpr double kInterval = 0.08;   // mm

struct TPictureAtPitch {
  TClassedPicture Classes;
  double PitchX = 0, PitchY = 0;
};

using TPictureSource = const TPictureAtPitch& (*)();  // made once, on first use

const TPictureAtPitch& Board() {
  static const TPictureAtPitch board{TClassedPicture::Of(bench::DrawBenchBoard(), TPixelClassifier(128)),
                                     bench::kBenchBoardPitch, bench::kBenchBoardPitch};
  return board;
}

const TPictureAtPitch& Demo() {
  static const TPictureAtPitch demo = [] {
    TPictureState state;
    LoadPicture(LEITERBAHN_DEMO_DIR "/PCB-Demo.bmp", kUnitCm, state);  // the unit the window starts with
    return TPictureAtPitch{TClassedPicture::Of(state.Preview, TPixelClassifier(128)), state.Scale.PitchX,
                           state.Scale.PitchY};
  }();
  return demo;
}

// The worst case for the number of bands: alternating cells, every copper
// cell a band of its own (its neighbours touch it only at corners, two
// above and two below), 2000 x 2000 cells at 0.05 mm. No one burns it; its
// ceiling is planning in under 5 s (2.3 s on an 8-core AMD EPYC).
const TPictureAtPitch& Alternating() {
  static const TPictureAtPitch alternating = [] {
    TBitmap24 picture(2000, 2000);
    picture.Fill(TPixel::White());
    for (std::int32_t y = 0; y < 2000; ++y)
      for (std::int32_t x = y % 2; x < 2000; x += 2) picture.SetPixel(x, y, TPixel::Black());
    return TPictureAtPitch{TClassedPicture::Of(picture, TPixelClassifier(128)), 0.05, 0.05};
  }();
  return alternating;
}

TPictureAtPitch AtInterval(const TPictureAtPitch& picture) {
  return {ResampleToInterval(picture.Classes, picture.PitchX, picture.PitchY, kInterval).Classes, kInterval, kInterval};
}

const TPictureAtPitch& BoardAtInterval() {
  static const TPictureAtPitch board = AtInterval(Board());
  return board;
}

const TPictureAtPitch& DemoAtInterval() {
  static const TPictureAtPitch demo = AtInterval(Demo());
  return demo;
}

// What a way through the copper costs: lengths in mm and the planner's time.
struct TCost {
  double CopperMm = 0, TravelMm = 0, StepMm = 0;  // steps: laser off within a band or row
  double Seconds = 0;
  std::int64_t Lines = 0;
};

class TCostMeter {
 public:
  explicit TCostMeter(const TPictureAtPitch& picture) : picture_(picture), planner_(TMotionLimits{}) {}

  TMotionPoint At(double column, double row) const { return {column * picture_.PitchX, row * picture_.PitchY, 0}; }
  void Burn(const TMotionPoint& to) { cost_.CopperMm += planner_.MoveTo(to, kLaserFeed); }
  void Step(const TMotionPoint& to) { cost_.StepMm += planner_.RapidTo(to); }
  void SlowStep(const TMotionPoint& to) { cost_.StepMm += planner_.MoveTo(to, kLaserFeed); }
  void Travel(const TMotionPoint& to) { cost_.TravelMm += planner_.RapidTo(to); }
  void Line() { ++cost_.Lines; }
  TCost Finish() {
    cost_.Seconds = planner_.Finish().Seconds;
    return cost_;
  }

 private:
  const TPictureAtPitch& picture_;
  TMotionPlanner planner_;
  TCost cost_;
};

// A stroke burns its cells from the edge where it starts to the edge where it ends.
TCost BandsCost(const TPictureAtPitch& picture, const TBandPlan& plan) {
  TCostMeter meter(picture);
  TBandStrokes strokes(picture.Classes, plan);
  bool firstOfBand = false;
  for (TPlanStep step; strokes.Next(step);) {
    if (step.Kind == TPlanStep::TKind::Travel) {
      firstOfBand = true;
      continue;
    }
    const TStroke& s = step.Stroke;
    const double from = s.Forward ? s.Cells.From : s.Cells.To, to = s.Forward ? s.Cells.To : s.Cells.From;
    const TMotionPoint start = s.Axis == TScanAxis::X ? meter.At(from, s.Line) : meter.At(s.Line, from);
    const TMotionPoint end = s.Axis == TScanAxis::X ? meter.At(to, s.Line) : meter.At(s.Line, to);
    if (firstOfBand)
      meter.Travel(start);
    else
      meter.Step(start);
    firstOfBand = false;
    meter.Burn(end);
    meter.Line();
  }
  return meter.Finish();
}

// The rows as the path raster works them, both ways and trimmed: a gap of
// at least kRapidGapMm in G0, a shorter one at the laser feed.
TCost RowsCost(const TPictureAtPitch& picture) {
  const TClassedPicture& classes = picture.Classes;
  TCostMeter meter(picture);
  bool forward = true;
  std::vector<TCellRun> runs;
  for (std::int32_t y = 0; y < classes.Height(); ++y) {
    const TClassedRow row = classes.Row(y);
    runs.clear();
    for (std::int32_t x = row.RunEnd(0, classes.Width(), TPixelClass::Free); x < classes.Width();
         x = row.RunEnd(x, classes.Width(), TPixelClass::Free)) {
      const std::int32_t end = row.RunEnd(x, classes.Width(), TPixelClass::Copper);
      runs.push_back({x, end});
      x = end;
    }
    if (runs.empty()) continue;
    const TCellRun* previous = nullptr;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const TCellRun& run = forward ? runs[i] : runs[runs.size() - 1 - i];
      const TMotionPoint start = meter.At(forward ? run.From : run.To, y);
      if (previous == nullptr)
        meter.Travel(start);
      else if ((forward ? run.From - previous->To : previous->From - run.To) * picture.PitchX >= kRapidGapMm)
        meter.Step(start);
      else
        meter.SlowStep(start);
      meter.Burn(meter.At(forward ? run.To : run.From, y));
      previous = &run;
    }
    meter.Line();
    forward = !forward;
  }
  return meter.Finish();
}

void BM_PlanBands(benchmark::State& state, TPictureSource source) {
  const TPictureAtPitch& picture = source();
  TBandPlan plan;
  for (auto _ : state) {
    plan = PlanBands(picture.Classes, {.PitchX = picture.PitchX, .PitchY = picture.PitchY});
    benchmark::DoNotOptimize(plan.Bands.data());
  }
  std::int64_t alongY = 0;
  for (const TBand& band : plan.Bands) alongY += band.Axis == TScanAxis::Y;
  state.counters["bands"] = static_cast<double>(plan.Bands.size());
  state.counters["bands_along_Y"] = static_cast<double>(alongY);
  state.counters["plan_MB"] = static_cast<double>(plan.Bands.size() * sizeof(TBand)) / 1e6;
}

void BM_WalkStrokes(benchmark::State& state, TPictureSource source) {
  const TPictureAtPitch& picture = source();
  const TBandPlan plan = PlanBands(picture.Classes, {.PitchX = picture.PitchX, .PitchY = picture.PitchY});
  std::int64_t strokes = 0;
  for (auto _ : state) {
    strokes = 0;
    TBandStrokes cursor(picture.Classes, plan);
    for (TPlanStep step; cursor.Next(step);) strokes += step.Kind == TPlanStep::TKind::Stroke;
    benchmark::DoNotOptimize(strokes);
  }
  state.counters["strokes"] = static_cast<double>(strokes);
}

void BM_ResampleBoard(benchmark::State& state) {
  TIntervalPicture result;
  for (auto _ : state) result = ResampleToInterval(Board().Classes, Board().PitchX, Board().PitchY, kInterval);
  state.counters["width"] = result.Classes.Width();
  state.counters["height"] = result.Classes.Height();
  state.counters["copper_lost"] = static_cast<double>(result.CopperLost);
  state.counters["copper_gained"] = static_cast<double>(result.CopperGained);
}

void Report(benchmark::State& state, const std::string& way, const TCost& cost, double floorSeconds) {
  state.counters[way + "_copper_mm"] = cost.CopperMm;
  state.counters[way + "_step_mm"] = cost.StepMm;
  state.counters[way + "_travel_mm"] = cost.TravelMm;
  state.counters[way + "_lines"] = static_cast<double>(cost.Lines);
  state.counters[way + "_s"] = cost.Seconds;
  state.counters[way + "_x_floor"] = cost.Seconds / floorSeconds;
}

// Once per picture: the bands' and the rows' lengths and times.
void BM_CostModel(benchmark::State& state, TPictureSource source) {
  const TPictureAtPitch& picture = source();
  TCost bands, rows;
  for (auto _ : state) {
    const TBandPlan plan = PlanBands(picture.Classes, {.PitchX = picture.PitchX, .PitchY = picture.PitchY});
    bands = BandsCost(picture, plan);
    rows = RowsCost(picture);
  }
  const double floorSeconds = bands.CopperMm / (kLaserFeed / 60);
  state.counters["floor_s"] = floorSeconds;
  Report(state, "bands", bands, floorSeconds);
  Report(state, "rows", rows, floorSeconds);
}

BENCHMARK_CAPTURE(BM_PlanBands, Board, &Board)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WalkStrokes, Board, &Board)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlanBands, Alternating, &Alternating)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleBoard)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlanBands, BoardAtInterval, &BoardAtInterval)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CostModel, Demo, &Demo)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CostModel, DemoAtInterval, &DemoAtInterval)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CostModel, Board, &Board)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CostModel, BoardAtInterval, &BoardAtInterval)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

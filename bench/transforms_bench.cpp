// The preview transforms on a 4724 x 7559 picture, next to a plain copy, with
// the huge-page pixel memory that the window uses (without it, first-touch
// page faults of each new picture dominate every figure on our machines).
#include <benchmark/benchmark.h>

#include "picture/flip_rotate.h"
#include "huge_page_memory.h"
#include "picture/invert_bitmap.h"
#include "pcb_drawing.h"

namespace {

using namespace leiterbahn;

// InstallHugePageMemory runs before the static picture is first drawn, so the drawing happens
// after it. Later calls repeat the install and reuse the one board.
const TBitmap24& Board() {
  InstallHugePageMemory();
  static const TBitmap24 board = demo::DrawPcbBoard(4724, 7559, 1200, 1);
  return board;
}

// Each iteration transforms the same shared board. Bytes are counted as the board's ByteCount, so
// every figure compares directly with BM_Copy.
template <typename Transform>
void Run(benchmark::State& state, Transform transform) {
  for (auto _ : state) benchmark::DoNotOptimize(transform(Board()));
  state.SetBytesProcessed(static_cast<std::int64_t>(Board().ByteCount()) * state.iterations());
}

// The floor: a copy touches each byte once, as the transforms must.
void BM_Copy(benchmark::State& state) { Run(state, [](const TBitmap24& p) { return TBitmap24(p); }); }
// The same FlipReverse call with its two flags swapped: the first set here, the second set in
// BM_Mirror.
void BM_FlipUpsideDown(benchmark::State& state) { Run(state, [](const TBitmap24& p) { return FlipReverse(true, false, p); }); }
void BM_Mirror(benchmark::State& state) { Run(state, [](const TBitmap24& p) { return FlipReverse(false, true, p); }); }
void BM_RotateBy90(benchmark::State& state) { Run(state, [](const TBitmap24& p) { return RotateBy90(p); }); }
void BM_RotateBy180(benchmark::State& state) { Run(state, [](const TBitmap24& p) { return RotateBy180(p); }); }
void BM_RotateBy270(benchmark::State& state) { Run(state, [](const TBitmap24& p) { return RotateBy270(p); }); }
// Transforms one copy over and over, so each pass starts from the previous result; ClobberMemory
// keeps the writes from being dropped.
template <typename Transform>
void RunInPlace(benchmark::State& state, Transform transform) {
  // Copied before the loop, so the copy is not timed.
  TBitmap24 picture = Board();
  for (auto _ : state) {
    transform(picture);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(picture.ByteCount()) * state.iterations());
}

void BM_InvertInPlace(benchmark::State& state) { RunInPlace(state, [](TBitmap24& p) { InvertBitmap(p); }); }
void BM_FlipUpsideDownInPlace(benchmark::State& state) {
  RunInPlace(state, [](TBitmap24& p) { FlipReverseInPlace(true, false, p); });
}
void BM_RotateBy180InPlace(benchmark::State& state) { RunInPlace(state, [](TBitmap24& p) { RotateBy180InPlace(p); }); }

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipUpsideDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateBy90)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateBy180)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateBy270)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InvertInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipUpsideDownInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateBy180InPlace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

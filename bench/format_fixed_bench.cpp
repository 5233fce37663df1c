// FormatFixed: nanoseconds per value for coordinates and for values spread
// over every magnitude.
#include <benchmark/benchmark.h>

#include <bit>
#include <random>
#include <vector>

#include "io/number_text.h"

namespace {

// The fixed seed gives every run the same 4096 values, spread evenly from 0 to 200.
std::vector<double> Coordinates() {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> mm(0, 200);
  std::vector<double> values(4096);
  for (double& v : values) v = mm(random);
  return values;
}

std::vector<double> AnyMagnitude() {
  std::mt19937_64 random(2);
  std::vector<double> values;
  while (values.size() < 4096) {
    // Random 64-bit patterns are taken as doubles, which spreads the values over every exponent;
    // NaNs and infinities are dropped.
    const double v = std::bit_cast<double>(random());
    if (std::isfinite(v)) values.push_back(v);
  }
  return values;
}

void Run(benchmark::State& state, const std::vector<double>& values, int decimals) {
  char text[leiterbahn::kFormatFixedMaxLength];
  std::size_t i = 0;
  for (auto _ : state) {
    // Masking with 4095 cycles through the 4096 values: i = 4096 reads index 0 again.
    // ClobberMemory keeps the written text from being optimised away.
    benchmark::DoNotOptimize(leiterbahn::FormatFixedTo(text, values[i++ & 4095], decimals, '.'));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatFixed_Coordinates(benchmark::State& state) { Run(state, Coordinates(), 2); }
void BM_FormatFixed_AnyMagnitude(benchmark::State& state) { Run(state, AnyMagnitude(), 2); }
void BM_FormatFixed_FiveDecimals(benchmark::State& state) { Run(state, Coordinates(), 5); }

BENCHMARK(BM_FormatFixed_Coordinates);
BENCHMARK(BM_FormatFixed_AnyMagnitude);
BENCHMARK(BM_FormatFixed_FiveDecimals);

}  // namespace

BENCHMARK_MAIN();

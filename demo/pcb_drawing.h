// Pictures of made-up circuit boards for the demo, the benchmarks and the
// tests: dark copper (pads, IC footprints, traces, a ground frame) on a white
// board, drawn at a given resolution so that sizes in millimetres stay real.
// The same seed always gives the same picture.
//
//   TBitmap24 board = DrawPcbBoard(4724, 7559, 1200, 1);   // 100 x 160 mm
#pragma once

#include <cstdint>

#include "picture/bitmap24.h"

namespace leiterbahn::demo {

TBitmap24 DrawPcbBoard(std::int32_t width, std::int32_t height, std::int32_t dpi, std::uint32_t seed);

}  // namespace leiterbahn::demo

// Pictures of copper rectangles on white, for the tests of isolation:
// each rectangle is a block of black cells.
//
//   TBitmap24 picture = PictureOf(40, 40, {{5, 10, 30, 3}, {5, 14, 30, 3}});
#pragma once

#include <cstdint>
#include <vector>

#include "picture/bitmap24.h"

namespace leiterbahn::testing_support {

struct TRect {
  std::int32_t X, Y, Width, Height;  // cells
};

inline TBitmap24 PictureOf(std::int32_t width, std::int32_t height, const std::vector<TRect>& copper) {
  TBitmap24 picture(width, height);
  picture.Fill(TPixel::White());
  for (const TRect& rect : copper)
    for (std::int32_t y = rect.Y; y < rect.Y + rect.Height; ++y)
      for (std::int32_t x = rect.X; x < rect.X + rect.Width; ++x) picture.SetPixel(x, y, TPixel::Black());
  return picture;
}

}  // namespace leiterbahn::testing_support

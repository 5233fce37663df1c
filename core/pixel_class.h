// How the raster block classes a pixel: copper when its red, green or blue
// value lies below the threshold, free otherwise; and how a run of pixels of
// one class is passed over quickly. Both raster writers share it, so that
// they class every pixel alike.
//
//   TPixelClassifier classes(128);
//   TPixelClass c = classes.At(picture.Row(y), x);              // Copper or Free
//   std::int32_t next = classes.SkipRun(picture.Row(y), x + 1, picture.Width(), c);
#pragma once

#include <cstdint>
#include <cstring>

#include "bitmap24.h"

namespace leiterbahn {

// Begin: no pixel has been classed yet.
enum class TPixelClass { Begin, Copper, Free };

class TPixelClassifier {
 public:
  explicit TPixelClassifier(std::int32_t threshold) : threshold_(threshold), outside_(Classify(255, 255, 255)) {}

  TPixelClass Classify(int blue, int green, int red) const {
    return (red < threshold_ || green < threshold_ || blue < threshold_) ? TPixelClass::Copper : TPixelClass::Free;
  }

  // The class of positions outside the picture, which read white.
  TPixelClass Outside() const { return outside_; }

  TPixelClass At(const std::uint8_t* row, std::int32_t x) const {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * TBitmap24::BytesPerPixel;
    return Classify(p[0], p[1], p[2]);
  }

  // The first column from x on (x - 1 lies in the row, x <= limit) whose
  // class differs from runClass, or limit. Pixels of the same colour as
  // pixel x - 1 share its class; they are passed over eight at a time.
  std::int32_t SkipRun(const std::uint8_t* row, std::int32_t x, std::int32_t limit, TPixelClass runClass) const {
    if (x < limit && At(row, x) != runClass) return x;  // a run of one pixel: nothing to set up
    std::uint64_t pattern[3];  // pixel x - 1 repeated eight times
    const std::uint8_t* first = row + static_cast<std::size_t>(x - 1) * TBitmap24::BytesPerPixel;
    auto* patternBytes = reinterpret_cast<std::uint8_t*>(pattern);
    for (int i = 0; i < 8; ++i) std::memcpy(patternBytes + 3 * i, first, 3);
    while (x < limit) {
      if (limit - x >= 8) {
        std::uint64_t block[3];
        std::memcpy(block, row + static_cast<std::size_t>(x) * TBitmap24::BytesPerPixel, sizeof block);
        if (((block[0] ^ pattern[0]) | (block[1] ^ pattern[1]) | (block[2] ^ pattern[2])) == 0) {
          x += 8;
          continue;
        }
      }
      if (At(row, x) != runClass) break;
      ++x;
    }
    return x;
  }

 private:
  std::int32_t threshold_;
  TPixelClass outside_;
};

}  // namespace leiterbahn

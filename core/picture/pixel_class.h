// How the raster block classes a pixel: copper when its red, green or blue
// value lies below the threshold, free otherwise. Every picture is classed
// through it (classed_picture.h), so that the raster writers and the
// verification class every pixel alike.
//
//   TPixelClassifier classes(128);
//   TPixelClass c = classes.At(picture.Row(y), x);              // Copper or Free
#pragma once

#include <cstdint>

#include "picture/bitmap24.h"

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
  std::int32_t Threshold() const { return threshold_; }

  TPixelClass At(const std::uint8_t* row, std::int32_t x) const {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * TBitmap24::BytesPerPixel;
    return Classify(p[0], p[1], p[2]);
  }

 private:
  std::int32_t threshold_;
  TPixelClass outside_;
};

}  // namespace leiterbahn

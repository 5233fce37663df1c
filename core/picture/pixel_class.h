// How the raster block classes a pixel: copper when its red, green or blue
// value lies below the threshold, free otherwise. Every picture is classed
// through it (classed_picture.h), so that the raster writers and the
// verification class every pixel alike. The inverted rule classes a picture
// as its inversion ("Invertiere BMP") would be classed, without inverting it.
//
//   TPixelClassifier classes(128);
//   TPixelClass c = classes.At(picture.Row(y), x);              // Copper or Free
//   TPixelClassifier inverted(128, TThresholdRule::Inverted);   // copper where 255 - a value < 128
#pragma once

#include <cstdint>

#include "picture/bitmap24.h"

namespace leiterbahn {

// Begin: no pixel has been classed yet.
enum class TPixelClass { Begin, Copper, Free };

// Plain: copper where a value lies below the threshold. Inverted: copper
// where the inverted picture has a value below it, 255 - v < threshold, that
// is where the largest of the three values exceeds 255 - threshold. It is not
// the plain classes negated: those ask for the least of the three.
enum class TThresholdRule { Plain, Inverted };

class TPixelClassifier {
 public:
  explicit TPixelClassifier(std::int32_t threshold, TThresholdRule rule = TThresholdRule::Plain)
      : threshold_(threshold),
        flip_(rule == TThresholdRule::Inverted ? 0xFF : 0),
        outside_(255 < threshold ? TPixelClass::Copper : TPixelClass::Free) {}

  // Values are 0 ... 255, so that v ^ 0xFF is 255 - v.
  TPixelClass Classify(int blue, int green, int red) const {
    return ((red ^ flip_) < threshold_ || (green ^ flip_) < threshold_ || (blue ^ flip_) < threshold_)
               ? TPixelClass::Copper
               : TPixelClass::Free;
  }

  // The class of positions outside the picture, which read white under
  // either rule: around an inverted preview the window still reads white.
  TPixelClass Outside() const { return outside_; }
  std::int32_t Threshold() const { return threshold_; }
  TThresholdRule Rule() const { return flip_ != 0 ? TThresholdRule::Inverted : TThresholdRule::Plain; }

  TPixelClass At(const std::uint8_t* row, std::int32_t x) const {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * TBitmap24::BytesPerPixel;
    return Classify(p[0], p[1], p[2]);
  }

 private:
  std::int32_t threshold_;
  int flip_;  // xor-ed into each value: 0xFF under the inverted rule
  TPixelClass outside_;
};

}  // namespace leiterbahn

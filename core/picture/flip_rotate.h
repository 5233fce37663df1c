// FlipRotate: new pictures made from a picture by flipping and by quarter
// turns. The source is left untouched; an empty picture gives an empty one.
// Flips and the half turn also come in place, for pictures too large to be
// held twice.
//
//   TBitmap24 upsideDown = FlipReverse(true, false, preview);  // "Spiegele BMP"
//   TBitmap24 turned = Rotate90(90, preview);                  // "Drehe BMP", anticlockwise
//   FlipReverseInPlace(true, false, picture);                   // picture itself upside down
#pragma once

#include <stdexcept>

#include "picture/bitmap24.h"

namespace leiterbahn {

class EBitmapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Flip turns the rows upside down, Reverse mirrors each row left to right.
TBitmap24 FlipReverse(bool Flip, bool Reverse, const TBitmap24& picture);
// The same, changing the picture itself.
void FlipReverseInPlace(bool Flip, bool Reverse, TBitmap24& picture);

// Angle in degrees, a non-negative multiple of 90; (Angle / 90) mod 4 picks
// the case. Anything else raises EBitmapError
// "Rotate90:  Angle not positive multiple of 90 degrees".
TBitmap24 Rotate90(int Angle, const TBitmap24& picture);

// With a source of W x H, pixel (x, y), y = 0 at the top, goes to:
TBitmap24 RotateBy0(const TBitmap24& picture);    // W x H, (x, y): a copy
TBitmap24 RotateBy90(const TBitmap24& picture);   // H x W, (y, W - 1 - x): anticlockwise
TBitmap24 RotateBy180(const TBitmap24& picture);  // W x H, (W - 1 - x, H - 1 - y)
TBitmap24 RotateBy270(const TBitmap24& picture);  // H x W, (H - 1 - y, x): clockwise

// RotateBy180 changing the picture itself (a quarter turn changes the shape
// and has no such form).
void RotateBy180InPlace(TBitmap24& picture);

}  // namespace leiterbahn

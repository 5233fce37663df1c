// The window's turn and flip ("Drehe BMP", "Spiegele BMP") done on a
// picture's classes (classed_picture.h) instead of its 24-bit pixels: each
// pixel lands where Rotate90(90, ...) and FlipReverse(true, false, ...) put
// it, so that the classes of the transformed picture come at a
// twenty-fourth of its memory. The invert needs no transform here: a
// picture read under the inverted threshold rule (pixel_class.h) has the
// classes of its inversion, and an invert commutes with turns and flips.
//
//   TClassedPicture turned = TurnedQuarter(classes);   // W x H becomes H x W, anticlockwise
//   TClassedPicture upsideDown = Flipped(turned);
#pragma once

#include "picture/classed_picture.h"

namespace leiterbahn {

// W x H becomes H x W; pixel (x, y), y = 0 at the top, goes to (y, W - 1 - x).
TClassedPicture TurnedQuarter(const TClassedPicture& classes);

// The rows upside down: row y becomes row H - 1 - y.
TClassedPicture Flipped(const TClassedPicture& classes);

}  // namespace leiterbahn

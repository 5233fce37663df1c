// InvertBitmap: swaps dark and light in place, every colour byte b becoming
// 255 - b, so that light copper on a dark board becomes dark copper. Twice
// gives the picture back exactly; the load flash relies on that.
//
//   InvertBitmap(preview);   // "Invertiere BMP"
#pragma once

#include "picture/bitmap24.h"

namespace leiterbahn {

void InvertBitmap(TBitmap24& picture);

}  // namespace leiterbahn

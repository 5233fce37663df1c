// RLE8 and RLE4 pixel data: a small state machine over the file's byte
// pairs (runs, literals, end of line, delta, end of picture), every run,
// literal and delta clipped to the row and the picture. Rows and columns
// the data passes over stay black.
//
//   DecodeRle(source, layout, picture);   // source at the pixel data's start
#pragma once

#include "picture/bitmap24.h"
#include "picture/bmp_headers.h"
#include "picture/byte_source.h"

namespace leiterbahn::bmp {

// The runs into a black picture of the layout's size.
void DecodeRle(TByteSource& source, const TBmpLayout& layout, TBitmap24& picture);

}  // namespace leiterbahn::bmp

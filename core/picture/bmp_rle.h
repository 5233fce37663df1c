// RLE8 and RLE4 pixel data: a small state machine over the file's byte
// pairs (runs, literals, end of line, delta, end of picture), every run,
// literal and delta clipped to the row and the picture. Rows and columns
// the data passes over stay black. The same machine decodes into a 24-bit
// picture or straight into classes, one row of pixels at a time, so that a
// file of a few bytes declaring a huge picture takes the memory of its
// classes only.
//
//   DecodeRle(source, layout, picture);            // source at the pixel data's start
//   ClassRle(source, layout, classes, classed);    // the classes of the same picture
#pragma once

#include "picture/bitmap24.h"
#include "picture/bmp_headers.h"
#include "picture/byte_source.h"
#include "picture/classed_picture.h"

namespace leiterbahn::bmp {

// The runs into a black picture of the layout's size.
void DecodeRle(TByteSource& source, const TBmpLayout& layout, TBitmap24& picture);
// The runs' classes into a picture of the layout's size whose rows are all
// of black's class; only the rows the data reaches are classed again.
void ClassRle(TByteSource& source, const TBmpLayout& layout, const TPixelClassifier& classes,
              TClassedPicture& classed);

}  // namespace leiterbahn::bmp

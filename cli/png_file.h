// Writing a picture as a PNG file with libpng: 8-bit RGB, and the size of a
// pixel in the pHYs chunk, so that viewers and printers show the picture at
// its true size.
//
//   WritePngFile("plot.png", plot, 0.04233, 0.04233);   // mm per pixel
#pragma once

#include <string>

#include "picture/bitmap24.h"

namespace leiterbahn::cli {

// Throws EInOutError when the file cannot be created or written (a file
// left half written is removed).
void WritePngFile(const std::string& path, const TBitmap24& picture, double mmPerPixelX, double mmPerPixelY);

}  // namespace leiterbahn::cli

// Writing a picture as a PNG file with libpng: 8-bit RGB, and the size of a
// pixel in the pHYs chunk, so that viewers and printers show the picture at
// its true size. The picture is asked for one row at a time, so that its
// pixels need never be held whole.
//
//   TPngRows rows{plot.Width(), plot.Height(), [&](std::int32_t y, std::uint8_t* into) { plot.RowPixels(y, into); }};
//   WritePngFile("plot.png", rows, 0.04233, 0.04233);   // mm per pixel
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace leiterbahn::cli {

struct TPngRows {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // Writes row y (0 at the top) into Width pixels of three bytes: blue, green, red.
  std::function<void(std::int32_t y, std::uint8_t* into)> Row;
};

// Throws EInOutError when the file cannot be created or written (a file
// left half written is removed); a picture without pixels cannot be written.
void WritePngFile(const std::string& path, const TPngRows& rows, double mmPerPixelX, double mmPerPixelY);

}  // namespace leiterbahn::cli

#include "png_file.h"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include "io/text_file.h"

namespace leiterbahn::cli {

namespace {

// pHYs counts pixels per metre.
png_uint_32 PixelsPerMetre(double mmPerPixel) {
  if (!(mmPerPixel > 0)) return 0;
  const double perMetre = std::round(1000 / mmPerPixel);
  return perMetre >= 1 && perMetre < 2147483647.0 ? static_cast<png_uint_32>(perMetre) : 0;
}

// libpng reports its errors by longjmp to here, so nothing in this function
// may own memory or have a destructor. False when libpng gave up.
// row is the buffer of one row, which rows fills before each is written.
bool WriteImage(png_structp png, png_infop info, std::FILE* file, const TPngRows& rows, std::uint8_t* row,
                png_uint_32 perMetreX, png_uint_32 perMetreY) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(rows.Width), static_cast<png_uint_32>(rows.Height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (perMetreX != 0 && perMetreY != 0) png_set_pHYs(png, info, perMetreX, perMetreY, PNG_RESOLUTION_METER);
  // A back-plot is long runs of few colours: without row filters and at a
  // low level zlib packs it nearly as tightly, many times faster.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  png_set_bgr(png);  // rows come as blue, green, red
  for (std::int32_t y = 0; y < rows.Height; ++y) {
    rows.Row(y, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

void WritePngFile(const std::string& path, const TPngRows& rows, double mmPerPixelX, double mmPerPixelY) {
  if (path.empty()) throw EInOutError(kInvalidFilename);
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw FileError(errno, TFileAccess::Writing, path);

  const bool hasPixels = rows.Width > 0 && rows.Height > 0;
  std::vector<std::uint8_t> row(hasPixels ? static_cast<std::size_t>(rows.Width) * 3 : 0);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  errno = 0;
  bool written =
      info != nullptr && hasPixels &&
      WriteImage(png, info, file, rows, row.data(), PixelsPerMetre(mmPerPixelX), PixelsPerMetre(mmPerPixelY));
  int error = errno;
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) {
    std::remove(path.c_str());
    throw FileError(error != 0 ? error : EIO, TFileAccess::Writing, path);
  }
}

}  // namespace leiterbahn::cli

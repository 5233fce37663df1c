// SaveBitmap24: writes a picture as a plain 24-bit BMP file (14-byte file
// header, 40-byte info header, bottom-up rows padded to 4 bytes) with the
// given resolution in pixels per metre on both axes.
//
//   SaveBitmap24("board.bmp", picture, 11811);   // 300 dpi
//   WriteBitmap24(openFile, picture, 11811);     // into a file opened by the caller
//   std::vector<std::uint8_t> bytes = EncodeBitmap24(picture, 0);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/bitmap24.h"
#include "io/file_access.h"

namespace leiterbahn {

std::vector<std::uint8_t> EncodeBitmap24(const TBitmap24& picture, std::int32_t pixelsPerMetre);

// Writes the file's bytes into a file opened for writing; the caller closes it.
void WriteBitmap24(TOpenFile& file, const TBitmap24& picture, std::int32_t pixelsPerMetre);

// Throws EInOutError when the file cannot be created or written.
void SaveBitmap24(const std::string& path, const TBitmap24& picture, std::int32_t pixelsPerMetre);

}  // namespace leiterbahn

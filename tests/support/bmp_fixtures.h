// Builds BMP files of every kind the reader knows, byte by byte, so that
// tests, the fuzz corpus and the mutation tests share the same fixtures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace leiterbahn::testing_support {

using TBytes = std::vector<std::uint8_t>;

inline void PutU16(TBytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(TBytes& b, std::size_t at, std::uint32_t v) {
  PutU16(b, at, v & 0xFFFF);
  PutU16(b, at + 2, v >> 16);
}

struct TBmpFixture {
  std::uint32_t headerSize = 40;  // 12, 40, 108 or 124
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows stored top to bottom
  std::uint16_t planes = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t xPelsPerMeter = 0;
  std::uint32_t colorsUsed = 0;
  std::vector<std::uint32_t> palette;      // 0xRRGGBB, written as the table
  bool masksAfterHeader = false;           // three masks after a 40-byte header
  std::array<std::uint32_t, 3> masks{};    // red, green, blue (also inside 108/124 headers)
  TBytes pixelData;                        // as stored in the file
  std::int64_t dataOffset = -1;            // -1: right after the table
};

inline TBytes BuildBmp(const TBmpFixture& f) {
  const bool core = f.headerSize == 12;
  const std::size_t entrySize = core ? 3 : 4;
  const std::size_t tableStart = 14 + f.headerSize + (f.masksAfterHeader ? 12 : 0);
  const std::size_t naturalOffset = tableStart + f.palette.size() * entrySize;
  const std::size_t offset = f.dataOffset >= 0 ? static_cast<std::size_t>(f.dataOffset) : naturalOffset;
  TBytes b(std::max(naturalOffset, offset) + f.pixelData.size(), 0);
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b, 2, static_cast<std::uint32_t>(b.size()));
  PutU32(b, 10, static_cast<std::uint32_t>(offset));
  PutU32(b, 14, f.headerSize);
  if (core) {
    PutU16(b, 18, static_cast<std::uint32_t>(f.width));
    PutU16(b, 20, static_cast<std::uint32_t>(f.height));
    PutU16(b, 22, f.planes);
    PutU16(b, 24, f.bits);
  } else {
    PutU32(b, 18, static_cast<std::uint32_t>(f.width));
    PutU32(b, 22, static_cast<std::uint32_t>(f.height));
    PutU16(b, 26, f.planes);
    PutU16(b, 28, f.bits);
    PutU32(b, 30, f.compression);
    PutU32(b, 34, static_cast<std::uint32_t>(f.pixelData.size()));
    PutU32(b, 38, f.xPelsPerMeter);
    PutU32(b, 42, f.xPelsPerMeter);
    PutU32(b, 46, f.colorsUsed);
    if (f.headerSize >= 108) {
      PutU32(b, 54, f.masks[0]);
      PutU32(b, 58, f.masks[1]);
      PutU32(b, 62, f.masks[2]);
    }
  }
  if (f.masksAfterHeader) {
    PutU32(b, 54, f.masks[0]);
    PutU32(b, 58, f.masks[1]);
    PutU32(b, 62, f.masks[2]);
  }
  for (std::size_t i = 0; i < f.palette.size(); ++i) {
    const std::size_t at = tableStart + i * entrySize;
    b[at] = static_cast<std::uint8_t>(f.palette[i]);            // blue
    b[at + 1] = static_cast<std::uint8_t>(f.palette[i] >> 8);   // green
    b[at + 2] = static_cast<std::uint8_t>(f.palette[i] >> 16);  // red
  }
  std::copy(f.pixelData.begin(), f.pixelData.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
  return b;
}

// Packs rows of palette indices (file order) at 1, 4 or 8 bits, each row padded to 4 bytes.
inline TBytes PackIndexRows(const std::vector<std::vector<int>>& rows, int bits) {
  TBytes data;
  for (const auto& row : rows) {
    TBytes packed((row.size() * static_cast<std::size_t>(bits) + 31) / 32 * 4, 0);
    for (std::size_t x = 0; x < row.size(); ++x) {
      const std::size_t bit = x * static_cast<std::size_t>(bits);
      packed[bit / 8] |= static_cast<std::uint8_t>(row[x] << (8 - bits - bit % 8));
    }
    data.insert(data.end(), packed.begin(), packed.end());
  }
  return data;
}

// Little-endian pixel values of 2 or 4 bytes, rows padded to 4 bytes.
inline TBytes PackWordRows(const std::vector<std::vector<std::uint32_t>>& rows, int bytesPerPixel) {
  TBytes data;
  for (const auto& row : rows) {
    TBytes packed((row.size() * static_cast<std::size_t>(bytesPerPixel) + 3) / 4 * 4, 0);
    for (std::size_t x = 0; x < row.size(); ++x)
      for (int i = 0; i < bytesPerPixel; ++i)
        packed[x * static_cast<std::size_t>(bytesPerPixel) + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(row[x] >> (8 * i));
    data.insert(data.end(), packed.begin(), packed.end());
  }
  return data;
}

// 160 066 bytes: a 4 x 1 RLE8 picture whose one run (palette colour 1)
// stands behind 40 000 deltas that move nowhere. A reader that reads a file
// only as far as an estimate of its pixels finds no run.
inline TBmpFixture Rle8BehindManyEmptyDeltas() {
  TBmpFixture f;
  f.width = 4;
  f.height = 1;
  f.bits = 8;
  f.compression = 1;
  f.palette = {0x000000, 0x00FF00};
  for (int i = 0; i < 40000; ++i) f.pixelData.insert(f.pixelData.end(), {0, 2, 0, 0});
  f.pixelData.insert(f.pixelData.end(), {4, 1, 0, 1});
  return f;
}

// A few valid files of different kinds, for prefix and mutation tests and the fuzz corpus.
inline std::vector<std::pair<std::string, TBytes>> SampleBmpFiles() {
  std::vector<std::pair<std::string, TBytes>> files;
  TBmpFixture f;
  f.width = 5;
  f.height = 3;
  f.bits = 24;
  f.xPelsPerMeter = 11811;
  f.pixelData = TBytes(3 * 16, 0x80);
  files.emplace_back("rgb24.bmp", BuildBmp(f));

  f = {};
  f.width = 9;
  f.height = -2;
  f.bits = 1;
  f.palette = {0xFF0000, 0x0000FF};
  f.pixelData = PackIndexRows({{1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 1, 0, 0, 1, 1, 0, 0}}, 1);
  files.emplace_back("topdown1.bmp", BuildBmp(f));

  f = {};
  f.width = 6;
  f.height = 3;
  f.bits = 8;
  f.compression = 1;
  f.palette = {0x000000, 0xFFFFFF, 0x00FF00};
  f.pixelData = {3, 1, 0, 3, 1, 2, 5, 0, 0, 0, 0, 2, 1, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 1};
  files.emplace_back("rle8.bmp", BuildBmp(f));

  f = {};
  f.width = 7;
  f.height = 2;
  f.bits = 4;
  f.compression = 2;
  f.palette = {0x000000, 0xFFFFFF, 0x123456};
  f.pixelData = {4, 0x12, 0, 3, 0x21, 0x20, 0, 0, 0, 5, 0x01, 0x20, 0x10, 0, 0, 1};
  files.emplace_back("rle4.bmp", BuildBmp(f));

  f = {};
  f.headerSize = 124;
  f.width = 3;
  f.height = 2;
  f.bits = 16;
  f.compression = 3;
  f.masks = {0xF800, 0x07E0, 0x001F};
  f.pixelData = PackWordRows({{0xFFFF, 0xF800, 0x001F}, {0x07E0, 0x0000, 0x8410}}, 2);
  files.emplace_back("bitfields565.bmp", BuildBmp(f));

  f = {};
  f.headerSize = 12;
  f.width = 4;
  f.height = 2;
  f.bits = 8;
  f.palette = {0x102030, 0x405060};
  f.pixelData = PackIndexRows({{0, 1, 1, 0}, {1, 1, 0, 0}}, 8);
  files.emplace_back("core8.bmp", BuildBmp(f));
  return files;
}

}  // namespace leiterbahn::testing_support

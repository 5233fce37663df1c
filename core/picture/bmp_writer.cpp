/*
 * Turns a 24-bit picture into the bytes of a BMP file, either all at once in memory
 * (EncodeBitmap24) or one row at a time into an already open file (WriteBitmap24, which
 * SaveBitmap24 wraps with opening and closing). Both paths use the same 54-byte header from
 * Headers. Both write the rows bottom-up, so picture row 0 is the file's last row, and pad each
 * row with zeros to a multiple of four bytes.
 */
#include "picture/bmp_writer.h"

#include <array>
#include <cstring>

namespace leiterbahn {

namespace {

constexpr std::size_t kHeadersSize = 14 + 40;

void PutU16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}
void PutU32(std::uint8_t* at, std::uint32_t value) {
  PutU16(at, value & 0xFFFF);
  PutU16(at + 2, value >> 16);
}

// Rounds up to the next multiple of four: RowBytes 15 gives (15 + 3) & ~3 = 16.
std::size_t PaddedRowBytes(const TBitmap24& picture) { return (picture.RowBytes() + 3) & ~std::size_t{3}; }

std::array<std::uint8_t, kHeadersSize> Headers(const TBitmap24& picture, std::int32_t pixelsPerMetre) {
  const std::size_t imageSize = PaddedRowBytes(picture) * static_cast<std::size_t>(picture.Height());
  // Every byte not put below stays zero from h{}, including the compression field at 30 and the
  // colour counts at 46 and 50, so the file is uncompressed and has no colour table.
  std::array<std::uint8_t, kHeadersSize> h{};
  h[0] = 'B';
  h[1] = 'M';
  PutU32(&h[2], static_cast<std::uint32_t>(kHeadersSize + imageSize));
  PutU32(&h[10], kHeadersSize);
  PutU32(&h[14], 40);
  PutU32(&h[18], static_cast<std::uint32_t>(picture.Width()));
  PutU32(&h[22], static_cast<std::uint32_t>(picture.Height()));  // positive: bottom-up rows
  PutU16(&h[26], 1);                                               // planes
  PutU16(&h[28], 24);                                              // bits per pixel
  PutU32(&h[34], static_cast<std::uint32_t>(imageSize));
  PutU32(&h[38], static_cast<std::uint32_t>(pixelsPerMetre));
  PutU32(&h[42], static_cast<std::uint32_t>(pixelsPerMetre));
  return h;
}

}  // namespace

std::vector<std::uint8_t> EncodeBitmap24(const TBitmap24& picture, std::int32_t pixelsPerMetre) {
  const auto headers = Headers(picture, pixelsPerMetre);
  const std::size_t stride = PaddedRowBytes(picture);
  // The vector starts zeroed, so the padding after each row's pixels is zero without a separate
  // fill.
  std::vector<std::uint8_t> bytes(kHeadersSize + stride * static_cast<std::size_t>(picture.Height()));
  std::memcpy(bytes.data(), headers.data(), kHeadersSize);
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    // The picture's rows go into the file in reverse order: with Height 3, y = 0 lands at 54 + 2 *
    // stride, the last row of the file.
    const std::size_t at = kHeadersSize + stride * static_cast<std::size_t>(picture.Height() - 1 - y);
    std::memcpy(bytes.data() + at, picture.Row(y), picture.RowBytes());
  }
  return bytes;
}

void WriteBitmap24(TOpenFile& file, const TBitmap24& picture, std::int32_t pixelsPerMetre) {
  const auto headers = Headers(picture, pixelsPerMetre);
  file.Write(headers.data(), headers.size());
  std::vector<std::uint8_t> row(PaddedRowBytes(picture), 0);  // the padding stays zero
  // Walking from the bottom row up writes the file in order, one padded row buffer at a time,
  // without holding the whole file in memory.
  for (std::int32_t y = picture.Height() - 1; y >= 0; --y) {
    std::memcpy(row.data(), picture.Row(y), picture.RowBytes());
    file.Write(row.data(), row.size());
  }
}

void SaveBitmap24(const std::string& path, const TBitmap24& picture, std::int32_t pixelsPerMetre) {
  TOpenFile file = TOpenFile::ForWriting(path);
  WriteBitmap24(file, picture, pixelsPerMetre);
  file.Close();
}

}  // namespace leiterbahn

// The headers of a BMP file, parsed into one plain struct (TBmpLayout)
// before any pixel is read: every field is checked against the bytes
// present and against the others, and the size cap is applied, so that
// the decoders after it (bmp_rows.h, bmp_rle.h) take the layout as true.
//
//   THeaderBytes head(source);
//   const TBmpLayout layout = ReadHeaders(head, kMaxBmpPixels);   // throws EBmpError
//   layout.Width, layout.RowStride, layout.Palette[1];
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "picture/bitmap24.h"
#include "picture/bmp_reader.h"
#include "picture/byte_source.h"

namespace leiterbahn::bmp {

inline constexpr std::size_t kFileHeaderSize = 14;

enum : std::uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3 };

[[noreturn]] void FailTruncated();
[[noreturn]] void FailMalformed();
[[noreturn]] void FailUnsupported();

// Everything the headers say, checked against the bytes present.
struct TBmpLayout {
  bool CoreHeader = false;
  std::uint32_t HeaderSize = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // rows, always positive
  bool TopDown = false;     // a negative height in the file
  int BitCount = 0;
  std::uint32_t Compression = kBiRgb;
  std::uint16_t ResolutionField = 0;
  std::uint32_t ColorsUsed = 0;
  std::array<std::uint32_t, 3> Masks{};  // red, green, blue
  std::array<TPixel, 256> Palette{};     // entries beyond the table stay black
  std::size_t TableStart = 0;            // where the colour table would begin
  std::size_t DataOffset = 0;
  std::size_t RowStride = 0;  // uncompressed rows, padded to 4 bytes
};

// The start of the file as far as the headers have needed it; fields are
// read at their offsets in the file, and only after the bytes are there.
class THeaderBytes {
 public:
  explicit THeaderBytes(TByteSource& source) : source_(source) {}

  // Reads on up to the file offset `end`; false when the file ends first.
  bool ReadTo(std::size_t end);
  void Need(std::size_t end) {
    if (!ReadTo(end)) FailTruncated();
  }
  std::size_t Size() const { return bytes_.size(); }

  std::uint8_t U8(std::size_t at) const { return bytes_[at]; }
  std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8)); }
  std::uint32_t U32(std::size_t at) const { return U16(at) | (static_cast<std::uint32_t>(U16(at + 2)) << 16); }

 private:
  TByteSource& source_;
  std::vector<std::uint8_t> bytes_;
};

// The file header, the info header, the masks and the colour table, each
// checked; a picture of more than maxPixels, or with a side over
// kMaxBmpSide, is refused before any pixel memory is taken.
TBmpLayout ReadHeaders(THeaderBytes& head, std::int64_t maxPixels);

// Whether the file has RLE8 or RLE4 data, read by bmp_rle.h.
bool IsRunLengthEncoded(const TBmpLayout& layout);

// The picture row that the file's row `fileRow` fills, and the file row
// that holds a picture row: rows are stored bottom-up unless the height is
// negative.
inline std::int32_t PictureRow(const TBmpLayout& layout, std::int32_t fileRow) {
  return layout.TopDown ? fileRow : layout.Height - 1 - fileRow;
}

}  // namespace leiterbahn::bmp

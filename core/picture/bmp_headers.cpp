#include "picture/bmp_headers.h"

#include <algorithm>
#include <limits>

namespace leiterbahn::bmp {

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
// The compressions after bit fields: JPEG, PNG, alpha bit fields.
constexpr std::uint32_t kLastKnownCompression = 6;

// "BM", the offset of the pixel data and the size of the info header.
void ReadFileHeader(THeaderBytes& head, TBmpLayout& layout) {
  head.Need(kFileHeaderSize + 4);
  if (head.U8(0) != 'B' || head.U8(1) != 'M') FailMalformed();
  layout.DataOffset = head.U32(10);
  layout.HeaderSize = head.U32(kFileHeaderSize);
  const std::uint32_t size = layout.HeaderSize;
  if (size != kCoreHeaderSize && size != 40 && size != 108 && size != 124) FailUnsupported();
}

void ReadInfoHeader(THeaderBytes& head, TBmpLayout& layout) {
  const std::size_t h = kFileHeaderSize;
  head.Need(h + layout.HeaderSize);
  std::int64_t height = 0;
  std::uint16_t planes = 0;
  if (layout.HeaderSize == kCoreHeaderSize) {
    layout.CoreHeader = true;
    layout.Width = head.U16(h + 4);
    height = head.U16(h + 6);
    planes = head.U16(h + 8);
    layout.BitCount = head.U16(h + 10);
  } else {
    layout.Width = static_cast<std::int32_t>(head.U32(h + 4));
    height = static_cast<std::int32_t>(head.U32(h + 8));
    planes = head.U16(h + 12);
    layout.BitCount = head.U16(h + 14);
    layout.Compression = head.U32(h + 16);
    layout.ResolutionField = head.U16(h + 24);  // file bytes 38 and 39
    layout.ColorsUsed = head.U32(h + 32);
  }
  if (planes != 1) FailMalformed();
  if (layout.Width < 0 || height == std::numeric_limits<std::int32_t>::min()) FailMalformed();
  // A negative height means the rows are stored top to bottom.
  layout.TopDown = height < 0;
  layout.Height = static_cast<std::int32_t>(height < 0 ? -height : height);
  layout.TableStart = h + layout.HeaderSize;
}

bool Decodable(const TBmpLayout& layout) {
  const int bits = layout.BitCount;
  const std::uint32_t compression = layout.Compression;
  if (layout.CoreHeader) return bits == 1 || bits == 4 || bits == 8 || bits == 24;
  return (compression == kBiRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
         (compression == kBiRle8 && bits == 8) || (compression == kBiRle4 && bits == 4) ||
         (compression == kBiBitfields && (bits == 16 || bits == 32));
}

// What we cannot decode is unsupported when other readers could (a depth of
// 2 or 64, JPEG or PNG inside), malformed when the fields contradict each
// other (a depth of 7, RLE8 at 4 bits, an unknown compression).
void CheckDecodable(const TBmpLayout& layout) {
  if (Decodable(layout)) return;
  const int bits = layout.BitCount;
  const std::uint32_t compression = layout.Compression;
  const bool depthExists =
      bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64;
  const bool fitsItsCompression = compression == kBiRle8        ? bits == 8
                                  : compression == kBiRle4      ? bits == 4
                                  : compression == kBiBitfields ? bits == 16 || bits == 32
                                                                : true;
  if (depthExists && compression <= kLastKnownCompression && fitsItsCompression) FailUnsupported();
  FailMalformed();
}

void ReadMasks(THeaderBytes& head, TBmpLayout& layout) {
  if (layout.Compression == kBiBitfields) {
    // Masks follow a 40-byte header; the larger headers carry them inside.
    const std::size_t at = layout.HeaderSize == 40 ? layout.TableStart : kFileHeaderSize + 40;
    if (layout.HeaderSize == 40) layout.TableStart += 12;
    head.Need(at + 12);
    layout.Masks = {head.U32(at), head.U32(at + 4), head.U32(at + 8)};
  } else if (layout.BitCount == 16) {
    layout.Masks = {0x7C00, 0x03E0, 0x001F};  // 16 bits without masks are 5-5-5
  } else if (layout.BitCount == 32) {
    layout.Masks = {0xFF0000, 0xFF00, 0xFF};  // the fourth byte is dropped
  }
}

// The pixel data never overlaps the headers, masks or colour table.
void CheckDataOffset(const TBmpLayout& layout) {
  if (layout.DataOffset < layout.TableStart) FailMalformed();
}

void ReadColourTable(THeaderBytes& head, TBmpLayout& layout) {
  if (layout.BitCount > 8) return;
  // The table's length is the declared count (all 2^bits when 0), cut to
  // the room the pixel-data offset leaves for it.
  const std::size_t entrySize = layout.CoreHeader ? 3 : 4;
  std::size_t entries = layout.ColorsUsed != 0 ? layout.ColorsUsed : (std::size_t{1} << layout.BitCount);
  entries = std::min({entries, (layout.DataOffset - layout.TableStart) / entrySize, layout.Palette.size()});
  if (entries == 0) FailMalformed();
  head.Need(layout.TableStart + entries * entrySize);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t at = layout.TableStart + i * entrySize;
    layout.Palette[i] = {head.U8(at), head.U8(at + 1), head.U8(at + 2)};
  }
}

void CheckSize(const TBmpLayout& layout, std::int64_t maxPixels) {
  if (std::int64_t{layout.Width} * layout.Height > maxPixels) {
    throw EBmpError(TBmpError::TooLarge, PictureTooLargeText(layout.Width, layout.Height, maxPixels));
  }
  if (layout.Width > kMaxBmpSide || layout.Height > kMaxBmpSide) {
    throw EBmpError(TBmpError::TooLarge, PictureSideTooLongText(layout.Width, layout.Height, kMaxBmpSide));
  }
}

}  // namespace

void FailTruncated() { throw EBmpError(TBmpError::Truncated, kStreamReadErrorText); }
void FailMalformed() { throw EBmpError(TBmpError::Invalid, kInvalidBitmapText, TBmpInvalidCause::Malformed); }
void FailUnsupported() { throw EBmpError(TBmpError::Invalid, kInvalidBitmapText, TBmpInvalidCause::Unsupported); }

bool THeaderBytes::ReadTo(std::size_t end) {
  if (end > bytes_.size()) {
    const std::span<const std::uint8_t> piece = source_.Take(end - bytes_.size());
    bytes_.insert(bytes_.end(), piece.begin(), piece.end());
  }
  return bytes_.size() >= end;
}

TBmpLayout ReadHeaders(THeaderBytes& head, std::int64_t maxPixels) {
  TBmpLayout layout;
  ReadFileHeader(head, layout);
  ReadInfoHeader(head, layout);
  CheckDecodable(layout);
  ReadMasks(head, layout);
  CheckDataOffset(layout);
  ReadColourTable(head, layout);
  layout.RowStride =
      ((static_cast<std::size_t>(layout.Width) * static_cast<std::size_t>(layout.BitCount) + 31) / 32) * 4;
  CheckSize(layout, maxPixels);
  return layout;
}

bool IsRunLengthEncoded(const TBmpLayout& layout) {
  return layout.Compression == kBiRle8 || layout.Compression == kBiRle4;
}

}  // namespace leiterbahn::bmp

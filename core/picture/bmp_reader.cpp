#include "picture/bmp_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "io/file_access.h"

namespace leiterbahn {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;

enum : std::uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3 };
// The compressions after bit fields: JPEG, PNG, alpha bit fields.
constexpr std::uint32_t kLastKnownCompression = 6;

[[noreturn]] void FailTruncated() { throw EBmpError(TBmpError::Truncated, kStreamReadErrorText); }
[[noreturn]] void FailMalformed() {
  throw EBmpError(TBmpError::Invalid, kInvalidBitmapText, TBmpInvalidCause::Malformed);
}
[[noreturn]] void FailUnsupported() {
  throw EBmpError(TBmpError::Invalid, kInvalidBitmapText, TBmpInvalidCause::Unsupported);
}

// One colour channel of a bit-field pixel: (value & mask) >> shift, n bits,
// scaled so that the largest value gives 255.
struct TChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  std::vector<std::uint8_t> Scale;  // for Bits <= 16: value -> 0 ... 255

  static std::optional<TChannel> FromMask(std::uint32_t mask) {
    if (mask == 0) return std::nullopt;
    TChannel channel;
    channel.Mask = mask;
    channel.Shift = std::countr_zero(mask);
    const std::uint32_t field = mask >> channel.Shift;
    if ((field & (field + 1)) != 0) return std::nullopt;  // not one contiguous run of bits
    channel.Bits = std::popcount(field);
    if (channel.Bits <= 16) {
      channel.Scale.resize(std::size_t{1} << channel.Bits);
      for (std::uint32_t v = 0; v < channel.Scale.size(); ++v) channel.Scale[v] = ScaleValue(v, field);
    }
    return channel;
  }

  // round(v * 255 / max), a plain shift would turn 5-bit white into 248.
  static std::uint8_t ScaleValue(std::uint64_t v, std::uint64_t max) {
    return static_cast<std::uint8_t>((v * 255 * 2 + max) / (2 * max));
  }

  std::uint8_t Read(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & Mask) >> Shift;
    if (!Scale.empty()) return Scale[v];
    return ScaleValue(v, Mask >> Shift);
  }
};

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
  bool ReadTo(std::size_t end) {
    if (end > bytes_.size()) {
      const std::span<const std::uint8_t> piece = source_.Take(end - bytes_.size());
      bytes_.insert(bytes_.end(), piece.begin(), piece.end());
    }
    return bytes_.size() >= end;
  }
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

// Refused before any pixel memory is taken.
void CheckSize(const TBmpLayout& layout, std::int64_t maxPixels) {
  if (std::int64_t{layout.Width} * layout.Height > maxPixels) {
    throw EBmpError(TBmpError::TooLarge, PictureTooLargeText(layout.Width, layout.Height, maxPixels));
  }
  if (layout.Width > kMaxBmpSide || layout.Height > kMaxBmpSide) {
    throw EBmpError(TBmpError::TooLarge, PictureSideTooLongText(layout.Width, layout.Height, kMaxBmpSide));
  }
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

TBitmap24 AllocatePicture(const TBmpLayout& layout) {
  try {
    return TBitmap24(layout.Width, layout.Height);  // black: rows the file lacks stay black
  } catch (const std::bad_alloc&) {
    throw EBmpError(TBmpError::OutOfMemory, PictureOutOfMemoryText(layout.Width, layout.Height));
  }
}

TClassedPicture AllocateClasses(const TBmpLayout& layout, TPixelClass fill) {
  try {
    return TClassedPicture(layout.Width, layout.Height, fill);
  } catch (const std::bad_alloc&) {
    throw EBmpError(TBmpError::OutOfMemory, PictureOutOfMemoryText(layout.Width, layout.Height));
  }
}

// Passes over what lies between the headers and the pixel data; false when
// the data offset lies beyond the file's end, which leaves the picture black.
bool SkipToData(TByteSource& source, const THeaderBytes& head, const TBmpLayout& layout) {
  const std::size_t gap = layout.DataOffset - head.Size();
  return source.Skip(gap) == gap;
}

// The picture row that the file's row `fileRow` fills.
std::uint8_t* TargetRow(TBitmap24& picture, const TBmpLayout& layout, std::int32_t fileRow) {
  return picture.Row(layout.TopDown ? fileRow : layout.Height - 1 - fileRow);
}

void StorePixel(std::uint8_t* to, TPixel pixel) {
  to[0] = pixel.Blue;
  to[1] = pixel.Green;
  to[2] = pixel.Red;
}

// ---- Uncompressed rows ------------------------------------------------------

class TRowDecoder {
 public:
  explicit TRowDecoder(const TBmpLayout& layout) : layout_(layout) {
    if (layout.BitCount == 16 || layout.BitCount == 32) {
      auto red = TChannel::FromMask(layout.Masks[0]);
      auto green = TChannel::FromMask(layout.Masks[1]);
      auto blue = TChannel::FromMask(layout.Masks[2]);
      if (!red || !green || !blue) FailMalformed();
      red_ = std::move(*red);
      green_ = std::move(*green);
      blue_ = std::move(*blue);
      plain32_ = layout.BitCount == 32 && layout.Masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
    }
    if (layout.BitCount == 1) MakeEightPixelTable();
  }

  void Decode(const std::uint8_t* from, std::uint8_t* to) const {
    const std::int32_t width = layout_.Width;
    switch (layout_.BitCount) {
      case 1:
      case 4:
      case 8: DecodeIndexed(from, to, width); break;
      case 16:
        for (std::int32_t x = 0; x < width; ++x, from += 2, to += 3)
          StoreMasked(to, static_cast<std::uint32_t>(from[0] | (from[1] << 8)));
        break;
      case 24: std::memcpy(to, from, static_cast<std::size_t>(width) * 3); break;
      case 32:
        if (plain32_) {
          for (std::int32_t x = 0; x < width; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
          }
        } else {
          for (std::int32_t x = 0; x < width; ++x, from += 4, to += 3)
            StoreMasked(to, static_cast<std::uint32_t>(from[0]) | (static_cast<std::uint32_t>(from[1]) << 8) |
                                (static_cast<std::uint32_t>(from[2]) << 16) |
                                (static_cast<std::uint32_t>(from[3]) << 24));
        }
        break;
    }
  }

 private:
  // The leftmost pixel stands in a byte's high bits.
  void DecodeIndexed(const std::uint8_t* from, std::uint8_t* to, std::int32_t width) const {
    const auto& palette = layout_.Palette;
    switch (layout_.BitCount) {
      case 8:
        for (std::int32_t x = 0; x < width; ++x, to += 3) StorePixel(to, palette[from[x]]);
        break;
      case 4:
        for (std::int32_t x = 0; x < width; ++x, to += 3)
          StorePixel(to, palette[(x % 2 == 0) ? from[x / 2] >> 4 : from[x / 2] & 0x0F]);
        break;
      default: {
        std::int32_t x = 0;
        for (; x + 8 <= width; x += 8, to += kEightPixelBytes)
          std::memcpy(to, eightPixels_[from[x / 8]].data(), kEightPixelBytes);
        for (; x < width; ++x, to += 3) StorePixel(to, palette[(from[x / 8] >> (7 - x % 8)) & 1]);
        break;
      }
    }
  }

  // At one bit a byte holds eight pixels: each of its 256 values is looked up
  // as the 24 bytes it fills.
  static constexpr std::size_t kEightPixelBytes = 24;
  void MakeEightPixelTable() {
    eightPixels_.resize(256);
    for (unsigned byte = 0; byte < 256; ++byte)
      for (int bit = 0; bit < 8; ++bit)
        StorePixel(eightPixels_[byte].data() + 3 * bit, layout_.Palette[(byte >> (7 - bit)) & 1]);
  }

  void StoreMasked(std::uint8_t* to, std::uint32_t pixel) const {
    to[0] = blue_.Read(pixel);
    to[1] = green_.Read(pixel);
    to[2] = red_.Read(pixel);
  }

  const TBmpLayout& layout_;
  TChannel red_, green_, blue_;
  bool plain32_ = false;
  std::vector<std::array<std::uint8_t, kEightPixelBytes>> eightPixels_;
};

// Rows are taken about 128 KiB at a time, so that a large file is never held
// in memory beside its picture. A piece of that size stays in the core's
// cache between the read and the copy into the rows, and its buffer comes
// from the heap instead of fresh pages: a 107 MB picture loads in about two
// thirds of the time that 4 MiB pieces took.
constexpr std::size_t kRowPiece = 128u << 10;

// Complete rows in file order, each handed to take(fileRow, its bytes in
// the file); rows the data lacks are not handed out (for bottom-up files
// the top rows).
template <typename TakeRow>
void ReadUncompressedRows(TByteSource& source, const TBmpLayout& layout, TakeRow take) {
  const auto height = static_cast<std::size_t>(layout.Height);
  const std::size_t rowsPerPiece = std::max<std::size_t>(1, kRowPiece / layout.RowStride);
  for (std::size_t row = 0; row < height;) {
    const std::size_t wanted = std::min(rowsPerPiece, height - row) * layout.RowStride;
    const std::span<const std::uint8_t> piece = source.Take(wanted);
    const std::size_t rows = piece.size() / layout.RowStride;
    for (std::size_t i = 0; i < rows; ++i)
      take(static_cast<std::int32_t>(row + i), piece.data() + i * layout.RowStride);
    row += rows;
    if (piece.size() < wanted) break;  // the file ends early
  }
}

// Rows the data lacks stay black.
void DecodeUncompressed(TByteSource& source, const TBmpLayout& layout, TBitmap24& picture) {
  const TRowDecoder decoder(layout);
  ReadUncompressedRows(source, layout, [&](std::int32_t fileRow, const std::uint8_t* bytes) {
    decoder.Decode(bytes, TargetRow(picture, layout, fileRow));
  });
}

// Each row classed as it comes: a 24-bit row straight from the file's
// bytes, any other decoded into one row of 24-bit pixels first.
void ClassUncompressed(TByteSource& source, const TBmpLayout& layout, const TPixelClassifier& classes,
                       TClassedPicture& classed) {
  const TRowDecoder decoder(layout);
  std::vector<std::uint8_t> decoded(layout.BitCount == 24 ? 0 : static_cast<std::size_t>(layout.Width) * 3);
  ReadUncompressedRows(source, layout, [&](std::int32_t fileRow, const std::uint8_t* bytes) {
    const std::uint8_t* pixels = bytes;
    if (!decoded.empty()) {
      decoder.Decode(bytes, decoded.data());
      pixels = decoded.data();
    }
    classed.ClassRow(layout.TopDown ? fileRow : layout.Height - 1 - fileRow, pixels, classes);
  });
}

// ---- RLE8 and RLE4 ----------------------------------------------------------

// The source's bytes one at a time, taken in pieces.
class TByteCursor {
 public:
  explicit TByteCursor(TByteSource& source) : source_(source) {}

  // False where the data ends.
  bool Next(std::uint8_t& byte) {
    if (at_ == piece_.size() && !Refill()) return false;
    byte = piece_[at_++];
    return true;
  }

  // Two bytes, false unless both are there.
  bool NextPair(std::uint8_t& first, std::uint8_t& second) {
    if (at_ + 2 > piece_.size()) return Next(first) && Next(second);
    first = piece_[at_];
    second = piece_[at_ + 1];
    at_ += 2;
    return true;
  }

 private:
  static constexpr std::size_t kPiece = 1u << 20;

  bool Refill() {
    piece_ = source_.Take(kPiece);
    at_ = 0;
    return !piece_.empty();
  }

  TByteSource& source_;
  std::span<const std::uint8_t> piece_;
  std::size_t at_ = 0;
};

// Commands are byte pairs: (count > 0, value) is a run of count pixels;
// (0, escape) is one of the escapes below, or for escape >= 3 that many
// literal pixels, padded to a 16-bit boundary. Everything that would leave
// the row or the picture is clipped; the data ending anywhere ends the picture.
enum : std::uint8_t {
  kEscapeEndOfLine = 0,
  kEscapeEndOfPicture = 1,
  kEscapeDelta = 2,  // followed by (dx, dy)
};

class TRleDecoder {
 public:
  TRleDecoder(TByteSource& source, const TBmpLayout& layout, TBitmap24& picture)
      : bytes_(source), layout_(layout), picture_(picture), fourBit_(layout.Compression == kBiRle4) {}

  void Decode() {
    while (y_ < layout_.Height) {
      std::uint8_t count = 0;
      std::uint8_t value = 0;
      if (!bytes_.NextPair(count, value)) return;
      if (count > 0) {
        Run(count, value);
        continue;
      }
      switch (value) {
        case kEscapeEndOfLine:
          x_ = 0;
          ++y_;
          break;
        case kEscapeEndOfPicture: return;
        case kEscapeDelta:
          if (!Delta()) return;
          break;
        default:
          if (!Literal(value)) return;
          break;
      }
    }
  }

 private:
  void Put(std::uint8_t index) {
    if (x_ < layout_.Width) {
      StorePixel(TargetRow(picture_, layout_, static_cast<std::int32_t>(y_)) + static_cast<std::size_t>(x_) * 3,
                 layout_.Palette[index]);
    }
    ++x_;
  }

  void Run(std::uint8_t count, std::uint8_t value) {
    // A run beyond the row's end is cut off there.
    const std::int64_t shown = std::min<std::int64_t>(count, std::max<std::int64_t>(0, layout_.Width - x_));
    if (shown > 0) {
      std::uint8_t* to = TargetRow(picture_, layout_, static_cast<std::int32_t>(y_)) + static_cast<std::size_t>(x_) * 3;
      if (fourBit_) {
        // RLE4 runs alternate the byte's two nibbles.
        const TPixel even = layout_.Palette[value >> 4];
        const TPixel odd = layout_.Palette[value & 0x0F];
        for (std::int64_t i = 0; i < shown; ++i, to += 3) StorePixel(to, i % 2 == 0 ? even : odd);
      } else {
        const TPixel pixel = layout_.Palette[value];
        for (std::int64_t i = 0; i < shown; ++i, to += 3) StorePixel(to, pixel);
      }
    }
    x_ += count;
  }

  bool Delta() {
    std::uint8_t dx = 0;
    std::uint8_t dy = 0;
    if (!bytes_.NextPair(dx, dy)) return false;
    x_ += dx;
    y_ += dy;
    return true;
  }

  // Pixels stand in the bytes' high nibbles first at four bits.
  bool Literal(std::uint8_t count) {
    const std::size_t bytes = fourBit_ ? (count + 1u) / 2 : count;
    for (std::size_t i = 0; i < bytes; ++i) {
      std::uint8_t byte = 0;
      if (!bytes_.Next(byte)) return false;
      if (!fourBit_) {
        Put(byte);
        continue;
      }
      Put(static_cast<std::uint8_t>(byte >> 4));
      if (2 * i + 1 < count) Put(static_cast<std::uint8_t>(byte & 0x0F));
    }
    std::uint8_t padding = 0;
    return bytes % 2 == 0 || bytes_.Next(padding);
  }

  TByteCursor bytes_;
  const TBmpLayout& layout_;
  TBitmap24& picture_;
  const bool fourBit_;
  std::int64_t x_ = 0;  // may run past the row; nothing is written there
  std::int64_t y_ = 0;  // row in file order
};

bool IsRunLengthEncoded(const TBmpLayout& layout) {
  return layout.Compression == kBiRle8 || layout.Compression == kBiRle4;
}

std::uint16_t ResolutionFieldOf(const TBmpLayout& layout) { return layout.CoreHeader ? 0 : layout.ResolutionField; }

TLoadedBitmap Loaded(const TBmpLayout& layout, TBitmap24 picture) {
  TLoadedBitmap loaded;
  loaded.Picture = std::move(picture);
  loaded.ResolutionField = ResolutionFieldOf(layout);
  return loaded;
}

[[noreturn]] void FailToOpen(const std::string& path, int error) {
  std::error_code ignored;
  std::string fullPath = std::filesystem::absolute(path, ignored).lexically_normal().string();
  if (fullPath.empty()) fullPath = path;
  throw EBmpError(TBmpError::CannotOpen, FileNotOpenedText(fullPath, error));
}

// A file's or a stream's bytes, read by read(); memory beyond the
// picture's is named by the file.
template <typename Read>
auto ReadNamed(const std::string& name, Read read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    throw EBmpError(TBmpError::OutOfMemory, OutOfMemoryReadingText(name));
  }
}

// The file at path opened for reading, with its size when it is a regular
// file. A pipe or a device has no size; it is read in growing pieces instead.
struct TPictureFile {
  std::unique_ptr<TFileBytes> Source;
  std::optional<std::uintmax_t> RegularSize;
};

TPictureFile OpenPictureFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) FailToOpen(path, EISDIR);
  errno = 0;
  std::FILE* file = CurrentFileCalls().Open(path.c_str(), "rb");
  if (file == nullptr) FailToOpen(path, errno);
  std::optional<std::uintmax_t> size;
  if (std::filesystem::is_regular_file(path, error)) {
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (!error) size = bytes;
  }
  return {std::make_unique<TFileBytes>(file, true, size.value_or(0)), size};
}

// The headers, then what follows them read by rest(head, layout); no bytes
// at all are an empty picture.
template <typename Rest>
TLoadedClasses ReadClassesAfter(TByteSource& source, std::int64_t maxPixels, Rest rest) {
  try {
    THeaderBytes head(source);
    if (!head.ReadTo(kFileHeaderSize + 4) && head.Size() == 0) return {std::make_shared<TClassedPicture>(), 0, {}};
    const TBmpLayout layout = ReadHeaders(head, maxPixels);
    return rest(head, layout);
  } catch (const EByteSourceError&) {
    FailTruncated();
  }
}

TLoadedClasses ReadClassesAfterHeaders(TByteSource& source, const THeaderBytes& head, const TBmpLayout& layout,
                                       const TPixelClassifier& classes) {
  TLoadedClasses loaded;
  loaded.ResolutionField = ResolutionFieldOf(layout);
  if (IsRunLengthEncoded(layout)) {
    // Runs and jumps land anywhere in the picture: decoded whole, then classed.
    TBitmap24 picture = AllocatePicture(layout);
    if (!picture.Empty() && SkipToData(source, head, layout)) TRleDecoder(source, layout, picture).Decode();
    loaded.Classes = std::make_shared<TClassedPicture>(TClassedPicture::Of(picture, classes));
    return loaded;
  }
  auto classed = std::make_shared<TClassedPicture>(AllocateClasses(layout, classes.Classify(0, 0, 0)));
  if (layout.Width > 0 && layout.Height > 0 && SkipToData(source, head, layout))
    ClassUncompressed(source, layout, classes, *classed);
  loaded.Classes = std::move(classed);
  return loaded;
}

}  // namespace

// ---- Rows read on a thread of their own ------------------------------------

// Rows sought in the file are read in larger pieces than rows read
// forward: each piece costs a seek, and the thread's one buffer is taken
// once. A 107 MB picture is read and classed in about two thirds of the time
// that 128 KiB pieces took.
constexpr std::size_t kSoughtPiece = 512u << 10;

// Reads a regular file's uncompressed rows from the picture's top down,
// each piece of rows from where it lies in the file, and classes them into
// a picture that hands them out as they arrive. Rows beyond the file's end
// stay black, as when the file is read forward.
class TRowReader {
 public:
  TRowReader(std::unique_ptr<TFileBytes> file, const TBmpLayout& layout, std::uintmax_t fileSize,
             const TPixelClassifier& classes, std::shared_ptr<TClassedPicture> picture, std::string name)
      : file_(std::move(file)),
        layout_(layout),
        classes_(classes),
        black_(classes.Classify(0, 0, 0)),
        picture_(std::move(picture)),
        arrival_(std::make_shared<TRowArrival>()),
        name_(std::move(name)) {
    const std::uintmax_t dataBytes = fileSize > layout.DataOffset ? fileSize - layout.DataOffset : 0;
    rowsInFile_ = static_cast<std::int32_t>(std::min<std::uintmax_t>(layout.Height, dataBytes / layout.RowStride));
    picture_->ExpectRows(arrival_);
    thread_ = std::thread([this] { Run(); });
  }
  ~TRowReader() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
  }
  TRowReader(const TRowReader&) = delete;
  TRowReader& operator=(const TRowReader&) = delete;

 private:
  void Run() {
    try {
      ReadRows();
    } catch (const std::bad_alloc&) {
      arrival_->Failed(std::make_exception_ptr(EBmpError(TBmpError::OutOfMemory, OutOfMemoryReadingText(name_))));
    } catch (const EByteSourceError&) {
      arrival_->Failed(std::make_exception_ptr(EBmpError(TBmpError::Truncated, kStreamReadErrorText)));
    } catch (...) {
      arrival_->Failed(std::current_exception());
    }
  }

  // The file's row that holds picture row y.
  std::int32_t FileRow(std::int32_t y) const { return layout_.TopDown ? y : layout_.Height - 1 - y; }

  void ReadRows() {
    const TRowDecoder decoder(layout_);
    const std::int32_t height = layout_.Height;
    const auto rowsPerPiece = static_cast<std::int32_t>(std::max<std::size_t>(1, kSoughtPiece / layout_.RowStride));
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(rowsPerPiece) * layout_.RowStride);
    std::vector<std::uint8_t> decoded(layout_.BitCount == 24 ? 0 : static_cast<std::size_t>(layout_.Width) * 3);
    for (std::int32_t top = 0; top < height; top += rowsPerPiece) {
      if (stop_.load(std::memory_order_relaxed)) {
        arrival_->Failed(std::make_exception_ptr(std::logic_error("TRowReader: stopped before the last row")));
        return;
      }
      const std::int32_t bottom = std::min(height, top + rowsPerPiece);
      // The piece's rows are one stretch of the file, in either order.
      const std::int32_t first = std::min(FileRow(top), FileRow(bottom - 1));
      const std::int32_t last = std::min(std::max(FileRow(top), FileRow(bottom - 1)), rowsInFile_ - 1);
      const std::int32_t rows = first <= last ? ReadFileRows(first, last - first + 1, piece.data()) : 0;
      for (std::int32_t y = top; y < bottom; ++y)
        if (FileRow(y) < first || FileRow(y) >= first + rows) picture_->FillRow(y, black_);
      for (std::int32_t i = 0; i < rows; ++i) {
        const std::uint8_t* bytes = piece.data() + static_cast<std::size_t>(i) * layout_.RowStride;
        const std::uint8_t* pixels = bytes;
        if (!decoded.empty()) {
          decoder.Decode(bytes, decoded.data());
          pixels = decoded.data();
        }
        picture_->ClassRow(FileRow(first + i), pixels, classes_);
      }
      arrival_->Arrived(bottom);
    }
  }

  // Reads count rows from the file's row first on; returns how many whole
  // rows there were (fewer where the file has been cut short meanwhile).
  std::int32_t ReadFileRows(std::int32_t first, std::int32_t count, std::uint8_t* into) {
    const std::size_t offset = layout_.DataOffset + static_cast<std::size_t>(first) * layout_.RowStride;
    const std::size_t got = file_->ReadAt(offset, {into, static_cast<std::size_t>(count) * layout_.RowStride});
    return static_cast<std::int32_t>(got / layout_.RowStride);
  }

  const std::unique_ptr<TFileBytes> file_;
  const TBmpLayout layout_;
  const TPixelClassifier classes_;
  const TPixelClass black_;  // of the rows the file lacks
  const std::shared_ptr<TClassedPicture> picture_;
  const std::shared_ptr<TRowArrival> arrival_;
  const std::string name_;
  std::int32_t rowsInFile_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TLoadedBitmap ReadBmp(TByteSource& source, std::int64_t maxPixels) {
  try {
    THeaderBytes head(source);
    if (!head.ReadTo(kFileHeaderSize + 4) && head.Size() == 0) return {};
    const TBmpLayout layout = ReadHeaders(head, maxPixels);
    TBitmap24 picture = AllocatePicture(layout);
    if (!picture.Empty() && SkipToData(source, head, layout)) {
      if (IsRunLengthEncoded(layout)) {
        TRleDecoder(source, layout, picture).Decode();
      } else {
        DecodeUncompressed(source, layout, picture);
      }
    }
    return Loaded(layout, std::move(picture));
  } catch (const EByteSourceError&) {
    FailTruncated();
  }
}

TLoadedClasses ReadBmpClasses(TByteSource& source, const TPixelClassifier& classes, std::int64_t maxPixels) {
  return ReadClassesAfter(source, maxPixels, [&](const THeaderBytes& head, const TBmpLayout& layout) {
    return ReadClassesAfterHeaders(source, head, layout, classes);
  });
}

TLoadedBitmap ReadBmp(std::span<const std::uint8_t> file, std::int64_t maxPixels) {
  TMemoryBytes source(file);
  return ReadBmp(source, maxPixels);
}

TLoadedBitmap ReadBmpFile(const std::string& path) {
  const TPictureFile file = OpenPictureFile(path);
  return ReadNamed(path, [&] { return ReadBmp(*file.Source); });
}

TLoadedBitmap ReadBmpStream(std::FILE* stream, const std::string& name) {
  TFileBytes source(stream, false);
  return ReadNamed(name, [&] { return ReadBmp(source); });
}

TLoadedClasses ReadBmpClassesFile(const std::string& path, const TPixelClassifier& classes) {
  TPictureFile file = OpenPictureFile(path);
  TByteSource& source = *file.Source;
  return ReadNamed(path, [&] {
    return ReadClassesAfter(source, kMaxBmpPixels, [&](const THeaderBytes& head, const TBmpLayout& layout) {
      if (!file.RegularSize || IsRunLengthEncoded(layout) || layout.Width == 0 || layout.Height == 0)
        return ReadClassesAfterHeaders(source, head, layout, classes);
      TLoadedClasses loaded;
      loaded.ResolutionField = ResolutionFieldOf(layout);
      // Rows the file lacks are made black by the reader, which touches every row first.
      auto classed = std::make_shared<TClassedPicture>(AllocateClasses(layout, TPixelClass::Free));
      loaded.Classes = classed;
      loaded.Reading = std::make_shared<TRowReader>(std::move(file.Source), layout, *file.RegularSize, classes,
                                                    std::move(classed), path);
      return loaded;
    });
  });
}

TLoadedClasses ReadBmpClassesStream(std::FILE* stream, const std::string& name, const TPixelClassifier& classes) {
  TFileBytes source(stream, false);
  return ReadNamed(name, [&] { return ReadBmpClasses(source, classes); });
}

}  // namespace leiterbahn

#include "bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace leiterbahn {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;

enum : std::uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3 };

[[noreturn]] void Fail(TBmpError kind) {
  throw EBmpError(kind, kind == TBmpError::Truncated ? kStreamReadErrorText : kInvalidBitmapText);
}

std::uint16_t U16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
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

// Everything the headers say, checked against the file's size.
struct TBmpLayout {
  bool CoreHeader = false;
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // rows, always positive
  bool TopDown = false;     // a negative height in the file
  int BitCount = 0;
  std::uint32_t Compression = kBiRgb;
  std::uint16_t ResolutionField = 0;
  std::array<std::uint32_t, 3> Masks{};  // red, green, blue
  bool HasMasks = false;
  std::array<TPixel, 256> Palette{};     // entries beyond the table stay black
  std::size_t DataOffset = 0;
  std::size_t RowStride = 0;             // uncompressed rows, padded to 4 bytes
};

std::string SizeText(const TBmpLayout& layout) {
  return std::to_string(layout.Width) + " × " + std::to_string(layout.Height) + " Pixel";
}

// Refused before any pixel memory is taken.
void CheckSize(const TBmpLayout& layout, std::int64_t maxPixels) {
  if (std::int64_t{layout.Width} * layout.Height > maxPixels) {
    throw EBmpError(TBmpError::TooLarge, "Das Bild ist zu groß: " + SizeText(layout) + " (höchstens " +
                                             std::to_string(maxPixels) + " Pixel)");
  }
}

TBmpLayout ParseHeaders(std::span<const std::uint8_t> file, std::int64_t maxPixels = kMaxBmpPixels) {
  if (file.size() < kFileHeaderSize + 4) Fail(TBmpError::Truncated);
  if (file[0] != 'B' || file[1] != 'M') Fail(TBmpError::Invalid);
  TBmpLayout layout;
  const std::uint32_t dataOffset = U32(file, 10);
  const std::uint32_t headerSize = U32(file, kFileHeaderSize);
  if (headerSize != kCoreHeaderSize && headerSize != 40 && headerSize != 108 && headerSize != 124)
    Fail(TBmpError::Invalid);
  if (file.size() < kFileHeaderSize + headerSize) Fail(TBmpError::Truncated);
  const std::size_t h = kFileHeaderSize;  // the info header starts here

  std::int64_t height = 0;
  std::uint32_t colorsUsed = 0;
  std::uint16_t planes = 0;
  if (headerSize == kCoreHeaderSize) {
    layout.CoreHeader = true;
    layout.Width = U16(file, h + 4);
    height = U16(file, h + 6);
    planes = U16(file, h + 8);
    layout.BitCount = U16(file, h + 10);
  } else {
    layout.Width = static_cast<std::int32_t>(U32(file, h + 4));
    height = static_cast<std::int32_t>(U32(file, h + 8));
    planes = U16(file, h + 12);
    layout.BitCount = U16(file, h + 14);
    layout.Compression = U32(file, h + 16);
    layout.ResolutionField = U16(file, h + 24);  // file bytes 38 and 39
    colorsUsed = U32(file, h + 32);
  }
  if (planes != 1) Fail(TBmpError::Invalid);
  if (layout.Width < 0 || height == std::numeric_limits<std::int32_t>::min()) Fail(TBmpError::Invalid);
  // A negative height means the rows are stored top to bottom.
  layout.TopDown = height < 0;
  layout.Height = static_cast<std::int32_t>(height < 0 ? -height : height);

  const int bits = layout.BitCount;
  const bool known = layout.CoreHeader
                         ? (bits == 1 || bits == 4 || bits == 8 || bits == 24)
                         : (layout.Compression == kBiRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 16 ||
                                                             bits == 24 || bits == 32)) ||
                               (layout.Compression == kBiRle8 && bits == 8) ||
                               (layout.Compression == kBiRle4 && bits == 4) ||
                               (layout.Compression == kBiBitfields && (bits == 16 || bits == 32));
  if (!known) Fail(TBmpError::Invalid);

  std::size_t tableStart = h + headerSize;
  if (layout.Compression == kBiBitfields) {
    layout.HasMasks = true;
    // Masks follow a 40-byte header; the larger headers carry them inside.
    const std::size_t at = headerSize == 40 ? tableStart : h + 40;
    if (headerSize == 40) tableStart += 12;
    if (file.size() < at + 12) Fail(TBmpError::Truncated);
    layout.Masks = {U32(file, at), U32(file, at + 4), U32(file, at + 8)};
  } else if (bits == 16) {
    layout.Masks = {0x7C00, 0x03E0, 0x001F};  // 16 bits without masks are 5-5-5
  } else if (bits == 32) {
    layout.Masks = {0xFF0000, 0xFF00, 0xFF};  // the fourth byte is dropped
  }

  // The pixel data never overlaps the headers, masks or colour table.
  if (dataOffset < tableStart) Fail(TBmpError::Invalid);
  if (bits <= 8) {
    // The table's length is the declared count (all 2^bits when 0), cut to
    // the room the pixel-data offset leaves for it.
    const std::size_t entrySize = layout.CoreHeader ? 3 : 4;
    std::size_t entries = colorsUsed != 0 ? colorsUsed : (std::size_t{1} << bits);
    entries = std::min({entries, (dataOffset - tableStart) / entrySize, layout.Palette.size()});
    if (entries == 0) Fail(TBmpError::Invalid);
    if (file.size() < tableStart + entries * entrySize) Fail(TBmpError::Truncated);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t at = tableStart + i * entrySize;
      layout.Palette[i] = {file[at], file[at + 1], file[at + 2]};
    }
  }
  layout.DataOffset = dataOffset;
  layout.RowStride = ((static_cast<std::size_t>(layout.Width) * static_cast<std::size_t>(bits) + 31) / 32) * 4;
  CheckSize(layout, maxPixels);
  return layout;
}

TBitmap24 AllocatePicture(const TBmpLayout& layout) {
  try {
    return TBitmap24(layout.Width, layout.Height);  // black: rows the file lacks stay black
  } catch (const std::bad_alloc&) {
    throw EBmpError(TBmpError::OutOfMemory,
                    "Nicht genügend Arbeitsspeicher für das Bild (" + SizeText(layout) + ")");
  }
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
      if (!red || !green || !blue) Fail(TBmpError::Invalid);
      red_ = std::move(*red);
      green_ = std::move(*green);
      blue_ = std::move(*blue);
      plain32_ = layout.BitCount == 32 && layout.Masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
    }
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
        for (; x + 8 <= width; x += 8, to += 24) {
          const unsigned byte = from[x / 8];
          for (int bit = 0; bit < 8; ++bit) StorePixel(to + 3 * bit, palette[(byte >> (7 - bit)) & 1]);
        }
        for (; x < width; ++x, to += 3) StorePixel(to, palette[(from[x / 8] >> (7 - x % 8)) & 1]);
        break;
      }
    }
  }

  void StoreMasked(std::uint8_t* to, std::uint32_t pixel) const {
    to[0] = blue_.Read(pixel);
    to[1] = green_.Read(pixel);
    to[2] = red_.Read(pixel);
  }

  const TBmpLayout& layout_;
  TChannel red_, green_, blue_;
  bool plain32_ = false;
};

// Complete rows in file order, starting with file row `firstRow`; rows the
// data lacks stay black (for bottom-up files the top rows).
void DecodeRows(const std::uint8_t* rows, std::size_t firstRow, std::size_t count, const TRowDecoder& decoder,
                const TBmpLayout& layout, TBitmap24& picture) {
  count = std::min(count, static_cast<std::size_t>(layout.Height) - std::min<std::size_t>(firstRow, layout.Height));
  for (std::size_t i = 0; i < count; ++i) {
    decoder.Decode(rows + i * layout.RowStride,
                   TargetRow(picture, layout, static_cast<std::int32_t>(firstRow + i)));
  }
}

void DecodeUncompressed(std::span<const std::uint8_t> data, const TBmpLayout& layout, TBitmap24& picture) {
  if (layout.RowStride == 0) return;
  DecodeRows(data.data(), 0, data.size() / layout.RowStride, TRowDecoder(layout), layout, picture);
}

// ---- RLE8 and RLE4 ----------------------------------------------------------

// Commands are byte pairs: (count > 0, value) is a run; (0, 0) ends the line,
// (0, 1) the picture, (0, 2) is followed by a delta (dx, dy), and (0, n >= 3)
// by n literal pixels padded to a 16-bit boundary. Everything that would leave
// the row or the picture is clipped.
class TRleDecoder {
 public:
  TRleDecoder(std::span<const std::uint8_t> data, const TBmpLayout& layout, TBitmap24& picture)
      : data_(data), layout_(layout), picture_(picture), fourBit_(layout.Compression == kBiRle4) {}

  void Decode() {
    enum class TState { Command, EndOfPicture };
    TState state = TState::Command;
    while (state == TState::Command && y_ < layout_.Height && position_ + 2 <= data_.size()) {
      const std::uint8_t count = data_[position_];
      const std::uint8_t value = data_[position_ + 1];
      position_ += 2;
      if (count > 0) {
        Run(count, value);
        continue;
      }
      switch (value) {
        case 0:  // end of line
          x_ = 0;
          ++y_;
          break;
        case 1: state = TState::EndOfPicture; break;
        case 2:  // delta
          if (position_ + 2 > data_.size()) return;
          x_ += data_[position_];
          y_ += data_[position_ + 1];
          position_ += 2;
          break;
        default: Literal(value); break;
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
      // RLE4 runs alternate the byte's two nibbles.
      const TPixel even = layout_.Palette[fourBit_ ? value >> 4 : value];
      const TPixel odd = layout_.Palette[fourBit_ ? value & 0x0F : value];
      for (std::int64_t i = 0; i < shown; ++i, to += 3) StorePixel(to, i % 2 == 0 ? even : odd);
    }
    x_ += count;
  }

  void Literal(std::uint8_t count) {
    const std::size_t bytes = fourBit_ ? (count + 1u) / 2 : count;
    const std::size_t padded = (bytes + 1) & ~std::size_t{1};
    const std::size_t available = std::min(bytes, data_.size() - position_);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = fourBit_ ? i / 2 : i;
      if (at >= available) break;
      const std::uint8_t byte = data_[position_ + at];
      Put(fourBit_ ? static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
    }
    position_ = std::min(data_.size(), position_ + padded);
  }

  std::span<const std::uint8_t> data_;
  const TBmpLayout& layout_;
  TBitmap24& picture_;
  const bool fourBit_;
  std::size_t position_ = 0;
  std::int64_t x_ = 0;  // may run past the row; nothing is written there
  std::int64_t y_ = 0;  // row in file order
};

std::string SystemReason(int error) {
  switch (error) {
    case ENOENT: return "Das System kann die angegebene Datei nicht finden";
    case ENOTDIR: return "Das System kann den angegebenen Pfad nicht finden";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case EISDIR: return "Der Name bezeichnet einen Ordner, keine Datei";
    case EMFILE:
    case ENFILE: return "Zu viele geöffnete Dateien";
    case ENAMETOOLONG: return "Der Dateiname ist zu lang";
    default: return std::strerror(error);
  }
}

[[noreturn]] void FailToOpen(const std::string& path, int error) {
  std::error_code ignored;
  std::string fullPath = std::filesystem::absolute(path, ignored).lexically_normal().string();
  if (fullPath.empty()) fullPath = path;
  throw EBmpError(TBmpError::CannotOpen,
                  "Datei " + fullPath + " kann nicht geöffnet werden. " + SystemReason(error));
}

class TFile {
 public:
  explicit TFile(std::FILE* file) : file_(file) {}
  ~TFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

// Reads until `bytes` holds `want` bytes or the file ends; false on an error.
bool ReadUpTo(std::FILE* file, std::vector<std::uint8_t>& bytes, std::size_t want) {
  constexpr std::size_t kChunk = 16 * 1024 * 1024;
  while (bytes.size() < want) {
    const std::size_t old = bytes.size();
    const std::size_t count = std::min(kChunk, want - old);
    bytes.resize(old + count);
    const std::size_t got = std::fread(bytes.data() + old, 1, count, file);
    bytes.resize(old + got);
    if (std::ferror(file)) return false;
    if (got < count) break;
  }
  return true;
}

// The bytes a run-length encoded file can use: at most two bytes a pixel
// plus the line ends; whatever follows is never read.
std::size_t BytesUsed(const TBmpLayout& layout) {
  const auto rows = static_cast<std::size_t>(layout.Height);
  return layout.DataOffset + static_cast<std::size_t>(layout.Width) * rows * 2 + rows * 4 + 4096;
}


bool IsRunLengthEncoded(const TBmpLayout& layout) {
  return layout.Compression == kBiRle8 || layout.Compression == kBiRle4;
}

TLoadedBitmap Loaded(const TBmpLayout& layout, TBitmap24 picture) {
  TLoadedBitmap loaded;
  loaded.Picture = std::move(picture);
  loaded.ResolutionField = layout.CoreHeader ? 0 : layout.ResolutionField;
  return loaded;
}

[[noreturn]] void FailToRead() { Fail(TBmpError::Truncated); }

// Uncompressed rows straight from the file into the picture, a few megabytes
// at a time, so that a large file is never held in memory beside it.
TLoadedBitmap StreamUncompressed(std::FILE* file, const TBmpLayout& layout) {
  TBitmap24 picture = AllocatePicture(layout);
  if (picture.Empty() || layout.RowStride == 0) return Loaded(layout, std::move(picture));
  const TRowDecoder decoder(layout);
  const std::size_t rowsPerChunk = std::max<std::size_t>(1, (4u << 20) / layout.RowStride);
  std::vector<std::uint8_t> chunk(rowsPerChunk * layout.RowStride);
  if (std::fseek(file, static_cast<long>(layout.DataOffset), SEEK_SET) != 0) FailToRead();
  for (std::size_t row = 0; row < static_cast<std::size_t>(layout.Height); row += rowsPerChunk) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
    if (std::ferror(file)) FailToRead();
    DecodeRows(chunk.data(), row, got / layout.RowStride, decoder, layout, picture);
    if (got < chunk.size()) break;  // the file ends early
  }
  return Loaded(layout, std::move(picture));
}

}  // namespace

TLoadedBitmap ReadBmp(std::span<const std::uint8_t> file, std::int64_t maxPixels) {
  if (file.empty()) return {};
  const TBmpLayout layout = ParseHeaders(file, maxPixels);
  TBitmap24 picture = AllocatePicture(layout);
  const std::span<const std::uint8_t> data =
      layout.DataOffset < file.size() ? file.subspan(layout.DataOffset) : std::span<const std::uint8_t>();
  if (!picture.Empty()) {
    if (IsRunLengthEncoded(layout)) {
      TRleDecoder(data, layout, picture).Decode();
    } else {
      DecodeUncompressed(data, layout, picture);
    }
  }
  return Loaded(layout, std::move(picture));
}

TLoadedBitmap ReadBmpFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) FailToOpen(path, EISDIR);
  errno = 0;
  TFile file(std::fopen(path.c_str(), "rb"));
  if (file.get() == nullptr) FailToOpen(path, errno);

  try {
    // The headers first: a small file is decoded whole, the rows of a large
    // uncompressed one are streamed, and a run-length encoded one is read
    // only as far as its picture can reach.
    constexpr std::size_t kHeadBytes = 64 * 1024;
    std::vector<std::uint8_t> bytes;
    if (!ReadUpTo(file.get(), bytes, kHeadBytes)) FailToRead();
    if (bytes.size() < kHeadBytes) return ReadBmp(bytes);
    const TBmpLayout layout = ParseHeaders(bytes);
    if (!IsRunLengthEncoded(layout)) return StreamUncompressed(file.get(), layout);
    if (!ReadUpTo(file.get(), bytes, BytesUsed(layout))) FailToRead();
    return ReadBmp(bytes);
  } catch (const std::bad_alloc&) {
    throw EBmpError(TBmpError::OutOfMemory, "Nicht genügend Arbeitsspeicher, um die Datei " + path + " zu lesen");
  }
}

}  // namespace leiterbahn

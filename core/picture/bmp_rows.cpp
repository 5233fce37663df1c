#include "picture/bmp_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

namespace leiterbahn::bmp {

namespace {

// round(v * 255 / max), a plain shift would turn 5-bit white into 248.
std::uint8_t ScaleValue(std::uint64_t v, std::uint64_t max) {
  return static_cast<std::uint8_t>((v * 255 * 2 + max) / (2 * max));
}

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

}  // namespace

std::optional<TChannel> TChannel::FromMask(std::uint32_t mask) {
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

std::uint8_t TChannel::Read(std::uint32_t pixel) const {
  const std::uint32_t v = (pixel & Mask) >> Shift;
  if (!Scale.empty()) return Scale[v];
  return ScaleValue(v, Mask >> Shift);
}

TRowDecoder::TRowDecoder(const TBmpLayout& layout) : layout_(layout) {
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

void TRowDecoder::Decode(const std::uint8_t* from, std::uint8_t* to) const {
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

// The leftmost pixel stands in a byte's high bits.
void TRowDecoder::DecodeIndexed(const std::uint8_t* from, std::uint8_t* to, std::int32_t width) const {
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
void TRowDecoder::MakeEightPixelTable() {
  eightPixels_.resize(256);
  for (unsigned byte = 0; byte < 256; ++byte)
    for (int bit = 0; bit < 8; ++bit)
      StorePixel(eightPixels_[byte].data() + 3 * bit, layout_.Palette[(byte >> (7 - bit)) & 1]);
}

void TRowDecoder::StoreMasked(std::uint8_t* to, std::uint32_t pixel) const {
  to[0] = blue_.Read(pixel);
  to[1] = green_.Read(pixel);
  to[2] = red_.Read(pixel);
}

TRowClasser::TRowClasser(const TBmpLayout& layout, const TPixelClassifier& classes)
    : decoder_(layout),
      classes_(classes),
      decoded_(layout.BitCount == 24 ? 0 : static_cast<std::size_t>(layout.Width) * 3) {}

void TRowClasser::ClassRow(const std::uint8_t* fileRowBytes, std::int32_t pictureRow, TClassedPicture& into) {
  const std::uint8_t* pixels = fileRowBytes;
  if (!decoded_.empty()) {
    decoder_.Decode(fileRowBytes, decoded_.data());
    pixels = decoded_.data();
  }
  into.ClassRow(pictureRow, pixels, classes_);
}

void DecodeUncompressed(TByteSource& source, const TBmpLayout& layout, TBitmap24& picture) {
  const TRowDecoder decoder(layout);
  ReadUncompressedRows(source, layout, [&](std::int32_t fileRow, const std::uint8_t* bytes) {
    decoder.Decode(bytes, picture.Row(PictureRow(layout, fileRow)));
  });
}

void ClassUncompressed(TByteSource& source, const TBmpLayout& layout, const TPixelClassifier& classes,
                       TClassedPicture& classed) {
  TRowClasser classer(layout, classes);
  ReadUncompressedRows(source, layout, [&](std::int32_t fileRow, const std::uint8_t* bytes) {
    classer.ClassRow(bytes, PictureRow(layout, fileRow), classed);
  });
}

}  // namespace leiterbahn::bmp

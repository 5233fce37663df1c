// The rows of an uncompressed BMP file: 1, 4 and 8 bits through the colour
// table, 16 and 32 bits through their masks (bit fields), 24 bits as they
// are, each row decoded into 24-bit pixels (TRowDecoder) or straight into
// its classes (TRowClasser). DecodeUncompressed and ClassUncompressed read
// a whole picture's rows forward from a byte source.
//
//   const TRowDecoder decoder(layout);            // throws EBmpError for a bad mask
//   decoder.Decode(fileRowBytes, picture.Row(y));
//   DecodeUncompressed(source, layout, picture);  // rows the data lacks stay black
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "picture/bitmap24.h"
#include "picture/bmp_headers.h"
#include "picture/byte_source.h"
#include "picture/classed_picture.h"

namespace leiterbahn::bmp {

inline void StorePixel(std::uint8_t* to, TPixel pixel) {
  to[0] = pixel.Blue;
  to[1] = pixel.Green;
  to[2] = pixel.Red;
}

// One colour channel of a bit-field pixel: (value & mask) >> shift, n bits,
// scaled so that the largest value gives 255.
struct TChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  std::vector<std::uint8_t> Scale;  // for Bits <= 16: value -> 0 ... 255

  // None for a zero mask and for a mask that is not one run of bits.
  static std::optional<TChannel> FromMask(std::uint32_t mask);
  std::uint8_t Read(std::uint32_t pixel) const;
};

// One uncompressed row of the file into Width pixels (blue, green, red).
class TRowDecoder {
 public:
  explicit TRowDecoder(const TBmpLayout& layout);
  void Decode(const std::uint8_t* from, std::uint8_t* to) const;

 private:
  static constexpr std::size_t kEightPixelBytes = 24;
  void DecodeIndexed(const std::uint8_t* from, std::uint8_t* to, std::int32_t width) const;
  void MakeEightPixelTable();
  void StoreMasked(std::uint8_t* to, std::uint32_t pixel) const;

  const TBmpLayout& layout_;
  TChannel red_, green_, blue_;
  bool plain32_ = false;
  std::vector<std::array<std::uint8_t, kEightPixelBytes>> eightPixels_;
};

// One uncompressed row of the file into its classes: a 24-bit row straight
// from the file's bytes, any other decoded into one row of 24-bit pixels first.
class TRowClasser {
 public:
  TRowClasser(const TBmpLayout& layout, const TPixelClassifier& classes);
  void ClassRow(const std::uint8_t* fileRowBytes, std::int32_t pictureRow, TClassedPicture& into);

 private:
  TRowDecoder decoder_;
  const TPixelClassifier& classes_;
  std::vector<std::uint8_t> decoded_;
};

// The rows from the source's position on, which must be the pixel data's
// start; rows the data lacks stay as they are (black, or their fill).
void DecodeUncompressed(TByteSource& source, const TBmpLayout& layout, TBitmap24& picture);
void ClassUncompressed(TByteSource& source, const TBmpLayout& layout, const TPixelClassifier& classes,
                       TClassedPicture& classed);

}  // namespace leiterbahn::bmp

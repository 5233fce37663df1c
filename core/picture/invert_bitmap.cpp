#include "picture/invert_bitmap.h"

namespace leiterbahn {

void InvertBitmap(TBitmap24& picture) {
  // Rows carry no padding, so every byte is a colour byte; 255 - b is ~b.
  std::uint8_t* bytes = picture.Bytes();
  const std::size_t count = picture.ByteCount();
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
}

}  // namespace leiterbahn

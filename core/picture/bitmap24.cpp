/*
 * Pixel storage for TBitmap24 comes from a swappable pair of allocate and free functions, calloc
 * and free by default, that hand out zeroed bytes. Each buffer carries a deleter holding the free
 * function and byte count taken at allocation, so a later SetPixelMemory does not change where an
 * existing buffer is returned. Copies allocate anew and memcpy, while moves take the buffer and
 * leave the source 0 x 0. Pixel reads and writes are bounds-checked through Contains.
 */
#include "picture/bitmap24.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace leiterbahn {

namespace {

void* CallocBytes(std::size_t bytes) { return std::calloc(bytes, 1); }
void FreeCalloced(void* pixels, std::size_t) { std::free(pixels); }

TPixelMemory pixelMemory = {CallocBytes, FreeCalloced};

}  // namespace

void SetPixelMemory(const TPixelMemory& memory) { pixelMemory = memory; }

void* AllocatePixelBytes(std::size_t bytes, TPixelDeleter& deleter) {
  // Zero bytes give a null buffer, so a 0 x 5 picture holds no memory and Bytes() returns null.
  if (bytes == 0) return nullptr;
  // Reading the pair once keeps Allocate and the recorded Free from the same installed memory.
  const TPixelMemory memory = pixelMemory;
  void* allocated = memory.Allocate(bytes);
  if (allocated == nullptr) throw std::bad_alloc();
  deleter = TPixelDeleter{memory.Free, bytes};
  return allocated;
}

TBitmap24::TPixels TBitmap24::Allocate(std::size_t count) { return AllocatePixelMemory<std::uint8_t>(count); }

TBitmap24::TBitmap24(std::int32_t width, std::int32_t height) {
  // Refusing negatives before the multiplication keeps a negative side from becoming a huge size_t
  // byte count.
  if (width < 0 || height < 0) throw std::invalid_argument("TBitmap24: negative size");
  // A picture with no pixels keeps both sizes, so that 0 x 5 stays 0 x 5.
  pixels_ = Allocate(static_cast<std::size_t>(width) * BytesPerPixel * static_cast<std::size_t>(height));
  width_ = width;
  height_ = height;
}

TBitmap24::TBitmap24(const TBitmap24& other)
    : width_(other.width_), height_(other.height_), pixels_(Allocate(other.ByteCount())) {
  if (pixels_) std::memcpy(pixels_.get(), other.pixels_.get(), ByteCount());
}

TBitmap24& TBitmap24::operator=(const TBitmap24& other) {
  if (this != &other) {
    // Building the copy first means a bad_alloc leaves *this unchanged.
    TBitmap24 copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TBitmap24::TBitmap24(TBitmap24&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::move(other.pixels_)) {}

TBitmap24& TBitmap24::operator=(TBitmap24&& other) noexcept {
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  pixels_ = std::move(other.pixels_);
  return *this;
}

TPixel TBitmap24::Pixel(std::int32_t x, std::int32_t y) const {
  if (!Contains(x, y)) return TPixel::White();
  // Contains has already bounded y, which Row requires.
  const std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * BytesPerPixel;
  return {p[0], p[1], p[2]};
}

void TBitmap24::SetPixel(std::int32_t x, std::int32_t y, TPixel pixel) {
  if (!Contains(x, y)) return;
  std::uint8_t* p = Row(y) + static_cast<std::size_t>(x) * BytesPerPixel;
  p[0] = pixel.Blue;
  p[1] = pixel.Green;
  p[2] = pixel.Red;
}

void TBitmap24::Fill(TPixel pixel) {
  const std::size_t count = ByteCount();
  std::uint8_t* p = pixels_.get();
  // Grey pixels need one memset; for example (128,128,128) sets every byte to 128.
  if (pixel.Blue == pixel.Green && pixel.Green == pixel.Red) {
    if (count != 0) std::memset(p, pixel.Blue, count);
    return;
  }
  for (std::size_t i = 0; i < count; i += BytesPerPixel) {
    p[i] = pixel.Blue;
    p[i + 1] = pixel.Green;
    p[i + 2] = pixel.Red;
  }
}

bool operator==(const TBitmap24& a, const TBitmap24& b) {
  if (a.width_ != b.width_ || a.height_ != b.height_) return false;
  const std::size_t count = a.ByteCount();
  // Zero bytes compare equal without passing null buffers to memcmp.
  return count == 0 || std::memcmp(a.pixels_.get(), b.pixels_.get(), count) == 0;
}

}  // namespace leiterbahn

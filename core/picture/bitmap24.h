// TBitmap24: a picture of Width x Height pixels, three bytes per pixel in the
// order blue, green, red, row 0 at the top, rows stored without padding.
// Pictures are values: a copy owns its own pixels. Reading outside the
// picture gives white, which is what the raster scan relies on for its last
// column and its last line.
//
//   TBitmap24 picture(3, 2);                 // all black
//   picture.SetPixel(2, 0, TPixel::White());
//   TPixel p = picture.Pixel(5, 5);          // outside: white
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace leiterbahn {

struct TPixel {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;

  static constexpr TPixel White() { return {255, 255, 255}; }
  static constexpr TPixel Black() { return {0, 0, 0}; }
  static constexpr TPixel FromRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return {blue, green, red};
  }
  friend constexpr bool operator==(TPixel, TPixel) = default;
};

// Where pictures keep their pixels. The core asks for zeroed memory through
// these two functions; by default they are calloc and free. A front end may
// install its own, for instance memory that the system backs with huge pages,
// which makes the first touch of a 100 MB picture many times cheaper.
struct TPixelMemory {
  void* (*Allocate)(std::size_t bytes);       // zeroed memory, or nullptr when there is none
  void (*Free)(void* pixels, std::size_t bytes);
};
void SetPixelMemory(const TPixelMemory& memory);

// Gives pixels back to the memory that made them.
struct TPixelDeleter {
  void (*Free)(void*, std::size_t) = nullptr;
  std::size_t Count = 0;
  void operator()(void* pixels) const { Free(pixels, Count); }
};

// Zeroed memory of the given size from the pixel memory, with the deleter
// that gives it back, or nullptr for none; throws std::bad_alloc when it
// cannot be had. Pictures and their classes both come from here.
void* AllocatePixelBytes(std::size_t bytes, TPixelDeleter& deleter);

template <typename T>
std::unique_ptr<T[], TPixelDeleter> AllocatePixelMemory(std::size_t bytes) {
  TPixelDeleter deleter;
  void* memory = AllocatePixelBytes(bytes, deleter);
  return std::unique_ptr<T[], TPixelDeleter>(static_cast<T*>(memory), deleter);
}

class TBitmap24 {
 public:
  static constexpr int BytesPerPixel = 3;

  TBitmap24() = default;
  // A black picture. Throws std::invalid_argument for a negative size and
  // std::bad_alloc when the memory cannot be had.
  TBitmap24(std::int32_t width, std::int32_t height);

  TBitmap24(const TBitmap24& other);
  TBitmap24& operator=(const TBitmap24& other);
  TBitmap24(TBitmap24&& other) noexcept;
  TBitmap24& operator=(TBitmap24&& other) noexcept;
  ~TBitmap24() = default;

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * BytesPerPixel; }
  std::size_t ByteCount() const { return RowBytes() * static_cast<std::size_t>(height_); }

  // Row y (0 = top), RowBytes() bytes. y must lie inside the picture.
  std::uint8_t* Row(std::int32_t y) { return pixels_.get() + RowBytes() * static_cast<std::size_t>(y); }
  const std::uint8_t* Row(std::int32_t y) const {
    return pixels_.get() + RowBytes() * static_cast<std::size_t>(y);
  }
  std::uint8_t* Bytes() { return pixels_.get(); }
  const std::uint8_t* Bytes() const { return pixels_.get(); }

  bool Contains(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && x < width_ && y < height_;
  }
  // White outside the picture.
  TPixel Pixel(std::int32_t x, std::int32_t y) const;
  // Ignored outside the picture.
  void SetPixel(std::int32_t x, std::int32_t y, TPixel pixel);
  void Fill(TPixel pixel);

  friend bool operator==(const TBitmap24& a, const TBitmap24& b);

 private:
  using TPixels = std::unique_ptr<std::uint8_t[], TPixelDeleter>;
  // Zeroed, so that a large fresh picture costs no clearing pass.
  static TPixels Allocate(std::size_t count);

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  TPixels pixels_;
};

}  // namespace leiterbahn

// TClassedPicture: a picture as the raster block sees it, one bit per pixel
// (set: copper), rows of whole 64-bit words, row 0 at the top. The raster
// writers and the verification read their pixels' classes from it: a
// twenty-fourth of the 24-bit picture's bytes to pass over, runs found a
// word at a time, and the converter can class a file's rows as it reads
// them without ever holding the 24-bit picture.
//
// A picture whose rows are still being read on another thread hands out a
// row only once it is there (TRowArrival).
//
//   TClassedPicture classes = TClassedPicture::Of(picture, TPixelClassifier(128));
//   TClassedRow row = classes.Row(y);
//   std::int32_t end = row.RunEnd(x, classes.Width(), row.At(x));   // where the run from x ends
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "picture/bitmap24.h"
#include "picture/pixel_class.h"

namespace leiterbahn {

// One row's classes.
class TClassedRow {
 public:
  explicit TClassedRow(const std::uint64_t* words) : words_(words) {}

  TPixelClass At(std::int32_t x) const {
    const std::uint64_t word = words_[static_cast<std::size_t>(x) / 64];
    return (word >> (static_cast<unsigned>(x) % 64)) & 1u ? TPixelClass::Copper : TPixelClass::Free;
  }

  // The first column from x on, below limit, whose class is not runClass
  // (Copper or Free); limit when there is none.
  std::int32_t RunEnd(std::int32_t x, std::int32_t limit, TPixelClass runClass) const {
    if (x >= limit) return limit;
    const std::uint64_t other = runClass == TPixelClass::Copper ? ~std::uint64_t{0} : 0;  // bits set where it differs
    auto word = static_cast<std::size_t>(x) / 64;
    std::uint64_t differ = (words_[word] ^ other) & (~std::uint64_t{0} << (static_cast<unsigned>(x) % 64));
    while (differ == 0) {
      ++word;
      if (word * 64 >= static_cast<std::size_t>(limit)) return limit;
      differ = words_[word] ^ other;
    }
    const auto column = static_cast<std::int64_t>(word * 64) + std::countr_zero(differ);
    return column < limit ? static_cast<std::int32_t>(column) : limit;
  }

  // Whether columns from ... to - 1 have the same classes in both rows.
  bool SameClassesAs(const TClassedRow& other, std::int32_t from, std::int32_t to) const {
    if (from >= to) return true;
    const auto first = static_cast<std::size_t>(from) / 64;
    const auto last = static_cast<std::size_t>(to - 1) / 64;
    for (std::size_t word = first; word <= last; ++word) {
      std::uint64_t mask = ~std::uint64_t{0};
      if (word == first) mask &= ~std::uint64_t{0} << (static_cast<unsigned>(from) % 64);
      if (word == last) mask &= ~std::uint64_t{0} >> (63 - static_cast<unsigned>(to - 1) % 64);
      if (((words_[word] ^ other.words_[word]) & mask) != 0) return false;
    }
    return true;
  }

 private:
  const std::uint64_t* words_;
};

// Rows of a picture that come in from the top while a reader classes them
// on its own thread. The reader calls Arrived() after each row, top to
// bottom, and Failed() if it cannot go on; a reader of the picture waits
// in WaitFor() for the row it needs.
class TRowArrival {
 public:
  void Arrived(std::int32_t rowsFromTop) {
    arrived_.store(rowsFromTop, std::memory_order_release);
    arrived_.notify_all();
  }
  void Failed(std::exception_ptr error) {
    error_ = std::move(error);
    failed_.store(true, std::memory_order_release);
    arrived_.store(kEnded, std::memory_order_release);
    arrived_.notify_all();
  }
  // Returns once row y is there; once the reader has failed, rethrows its
  // error instead.
  void WaitFor(std::int32_t y) const {
    std::int32_t arrived = arrived_.load(std::memory_order_acquire);
    while (arrived <= y) {
      if (arrived == kEnded) break;
      arrived_.wait(arrived, std::memory_order_acquire);
      arrived = arrived_.load(std::memory_order_acquire);
    }
    if (failed_.load(std::memory_order_acquire)) std::rethrow_exception(error_);
  }

 private:
  static constexpr std::int32_t kEnded = INT32_MAX;
  std::atomic<std::int32_t> arrived_{0};
  std::atomic<bool> failed_{false};
  std::exception_ptr error_;
};

class TClassedPicture {
 public:
  TClassedPicture() = default;
  // Width x Height pixels, each of class fill (Copper or Free). Throws
  // std::bad_alloc when the memory cannot be had. Free pixels are the
  // memory as it comes, not yet touched, so that a reader on another thread
  // takes the first touch of each page.
  TClassedPicture(std::int32_t width, std::int32_t height, TPixelClass fill);

  // Every pixel of picture, classed.
  static TClassedPicture Of(const TBitmap24& picture, const TPixelClassifier& classes);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }

  // Classes Width() pixels (blue, green, red) into row y.
  void ClassRow(std::int32_t y, const std::uint8_t* pixels, const TPixelClassifier& classes);
  // Gives every pixel of row y class fill (Copper or Free).
  void FillRow(std::int32_t y, TPixelClass fill);

  // Row y, inside the picture; waits for it while it is still being read.
  TClassedRow Row(std::int32_t y) const {
    if (arrival_) arrival_->WaitFor(y);
    return TClassedRow(words_.get() + wordsPerRow_ * static_cast<std::size_t>(y));
  }

  // Row y's words, bit x % 64 of word x / 64 for column x; the bits past
  // Width() are of no pixel and may hold either class. For the transforms
  // of whole pictures (classed_transforms.h); the const form waits as Row() does.
  std::size_t WordsPerRow() const { return wordsPerRow_; }
  std::uint64_t* RowWords(std::int32_t y) { return words_.get() + wordsPerRow_ * static_cast<std::size_t>(y); }
  const std::uint64_t* RowWords(std::int32_t y) const {
    if (arrival_) arrival_->WaitFor(y);
    return words_.get() + wordsPerRow_ * static_cast<std::size_t>(y);
  }

  // Rows that will arrive while the picture is in use.
  void ExpectRows(std::shared_ptr<const TRowArrival> arrival) { arrival_ = std::move(arrival); }
  // Returns once every row is there; throws the reader's error.
  void AwaitRows() const {
    if (arrival_ && height_ > 0) arrival_->WaitFor(height_ - 1);
  }

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::size_t wordsPerRow_ = 0;
  std::unique_ptr<std::uint64_t[], TPixelDeleter> words_;
  std::shared_ptr<const TRowArrival> arrival_;
};

}  // namespace leiterbahn

#include "classed_picture.h"

#include <cstring>

namespace leiterbahn {

TClassedPicture::TClassedPicture(std::int32_t width, std::int32_t height, TPixelClass fill)
    : width_(width < 0 ? 0 : width),
      height_(height < 0 ? 0 : height),
      wordsPerRow_((static_cast<std::size_t>(width_) + 63) / 64) {
  const std::size_t words = wordsPerRow_ * static_cast<std::size_t>(height_);
  words_ = AllocatePixelMemory<std::uint64_t>(words * sizeof(std::uint64_t));
  if (fill == TPixelClass::Copper)
    for (std::int32_t y = 0; y < height_; ++y) FillRow(y, fill);
}

void TClassedPicture::FillRow(std::int32_t y, TPixelClass fill) {
  std::uint64_t* words = words_.get() + wordsPerRow_ * static_cast<std::size_t>(y);
  const std::uint64_t word = fill == TPixelClass::Copper ? ~std::uint64_t{0} : 0;
  for (std::size_t w = 0; w < wordsPerRow_; ++w) words[w] = word;
}

TClassedPicture TClassedPicture::Of(const TBitmap24& picture, const TPixelClassifier& classes) {
  TClassedPicture classed(picture.Width(), picture.Height(), TPixelClass::Free);
  for (std::int32_t y = 0; y < picture.Height(); ++y) classed.ClassRow(y, picture.Row(y), classes);
  return classed;
}

namespace {

// Eight pixels of one colour, as their 24 bytes, and their eight classes.
struct TUniformEight {
  std::uint64_t Bytes[3];
  std::uint64_t Classes;
  bool Matches(const std::uint64_t* block) const {
    return ((block[0] ^ Bytes[0]) | (block[1] ^ Bytes[1]) | (block[2] ^ Bytes[2])) == 0;
  }
};

TUniformEight UniformEight(std::uint8_t value, const TPixelClassifier& classes) {
  TUniformEight eight;
  std::memset(eight.Bytes, value, sizeof eight.Bytes);
  eight.Classes = classes.Classify(value, value, value) == TPixelClass::Copper ? 0xFF : 0;
  return eight;
}

}  // namespace

// Eight pixels at a time. A layout has few colours, in long runs: eight
// pixels of the colour of one of the last two runs of one colour are told
// by their 24 bytes at once; any other eight are classed one by one.
void TClassedPicture::ClassRow(std::int32_t y, const std::uint8_t* pixels, const TPixelClassifier& classes) {
  std::uint64_t* words = words_.get() + wordsPerRow_ * static_cast<std::size_t>(y);
  TUniformEight recent[2] = {UniformEight(255, classes), UniformEight(0, classes)};
  int older = 1;  // the one of recent[] to replace next
  const auto width = static_cast<std::size_t>(width_);
  std::uint64_t word = 0;
  std::size_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const std::uint8_t* first = pixels + x * TBitmap24::BytesPerPixel;
    std::uint64_t block[3];
    std::memcpy(block, first, sizeof block);
    std::uint64_t eight;
    if (recent[0].Matches(block)) {
      eight = recent[0].Classes;
    } else if (recent[1].Matches(block)) {
      eight = recent[1].Classes;
    } else {
      eight = 0;
      bool uniform = true;
      for (std::size_t i = 0; i < 8; ++i) {
        const std::uint8_t* p = first + i * TBitmap24::BytesPerPixel;
        if (classes.Classify(p[0], p[1], p[2]) == TPixelClass::Copper) eight |= std::uint64_t{1} << i;
        uniform = uniform && p[0] == first[0] && p[1] == first[1] && p[2] == first[2];
      }
      if (uniform) {
        TUniformEight& replaced = recent[older];
        std::memcpy(replaced.Bytes, block, sizeof block);
        replaced.Classes = eight;
        older = 1 - older;
      }
    }
    word |= eight << (x % 64);
    if (x % 64 == 56) {
      words[x / 64] = word;
      word = 0;
    }
  }
  for (; x < width; ++x)
    if (classes.At(pixels, static_cast<std::int32_t>(x)) == TPixelClass::Copper) word |= std::uint64_t{1} << (x % 64);
  if (width % 64 != 0) words[width / 64] = word;
}

}  // namespace leiterbahn

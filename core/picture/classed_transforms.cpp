#include "picture/classed_transforms.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace leiterbahn {

namespace {

constexpr std::int32_t kBlock = 64;  // bits of a word: a turn moves 64 x 64 pixels at a time

// Transposes 64 x 64 bits in place, bit j of word i trading places with bit
// i of word j: the two off-diagonal halves trade places, then the quarters
// within them, down to single bits.
void Transpose(std::array<std::uint64_t, kBlock>& block) {
  std::uint64_t low = 0x00000000FFFFFFFFu;  // the low bits of each span of 2 * span bits
  for (unsigned span = 32; span != 0; span >>= 1, low ^= low << span) {
    for (unsigned k = 0; k < kBlock; k = ((k | span) + 1) & ~span) {
      const std::uint64_t trade = ((block[k] >> span) ^ block[k | span]) & low;
      block[k] ^= trade << span;
      block[k | span] ^= trade;
    }
  }
}

}  // namespace

// The turned picture's row W - 1 - x is the source's column x read top to
// bottom: 64 rows' words of one column span are transposed into 64 columns'
// words of one row span.
TClassedPicture TurnedQuarter(const TClassedPicture& classes) {
  const std::int32_t width = classes.Width();
  const std::int32_t height = classes.Height();
  TClassedPicture turned(height, width, TPixelClass::Free);
  std::array<std::uint64_t, kBlock> block;
  for (std::int32_t top = 0; top < height; top += kBlock) {
    const std::int32_t rows = std::min(kBlock, height - top);
    const auto targetWord = static_cast<std::size_t>(top / kBlock);
    for (std::size_t word = 0; word < classes.WordsPerRow(); ++word) {
      block.fill(0);  // rows below the picture become the bits past the turned width
      for (std::int32_t i = 0; i < rows; ++i) block[static_cast<std::size_t>(i)] = classes.RowWords(top + i)[word];
      Transpose(block);
      const auto firstColumn = static_cast<std::int32_t>(word) * kBlock;
      const std::int32_t columns = std::min(kBlock, width - firstColumn);
      for (std::int32_t j = 0; j < columns; ++j)
        turned.RowWords(width - 1 - (firstColumn + j))[targetWord] = block[static_cast<std::size_t>(j)];
    }
  }
  return turned;
}

TClassedPicture Flipped(const TClassedPicture& classes) {
  const std::int32_t height = classes.Height();
  TClassedPicture flipped(classes.Width(), height, TPixelClass::Free);
  const std::size_t rowBytes = classes.WordsPerRow() * sizeof(std::uint64_t);
  if (rowBytes == 0) return flipped;
  for (std::int32_t y = 0; y < height; ++y)
    std::memcpy(flipped.RowWords(height - 1 - y), classes.RowWords(y), rowBytes);
  return flipped;
}

}  // namespace leiterbahn

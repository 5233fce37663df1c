#include "picture/classed_picture.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LEITERBAHN_CLASS_WITH_SSSE3
#endif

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

#ifdef LEITERBAHN_CLASS_WITH_SSSE3

// Sixteen pixels at a time with the byte shuffles of SSSE3, which nearly
// every x86-64 processor has (checked when the program runs): the 48 bytes
// are sorted into their blue, green and red bytes (each inverted first
// under the inverted rule), and a pixel is copper where the least of its
// three lies below the threshold, as Classify says.
// The shuffle for colour c from the 16 bytes at source s puts byte
// 3i + c - 16s at lane i where that byte is among them, 0 elsewhere.
struct TColourShuffles {
  alignas(16) std::uint8_t Lanes[3][3][16];
  TColourShuffles() {
    for (int colour = 0; colour < 3; ++colour)
      for (int source = 0; source < 3; ++source)
        for (int lane = 0; lane < 16; ++lane) {
          const int byte = 3 * lane + colour - 16 * source;
          Lanes[colour][source][lane] = byte >= 0 && byte < 16 ? static_cast<std::uint8_t>(byte) : 0x80;
        }
  }
};

__attribute__((target("ssse3"))) std::uint32_t CopperOfSixteen(const std::uint8_t* pixels, __m128i belowThreshold,
                                                               __m128i flip, const TColourShuffles& shuffles) {
  __m128i sources[3];
  for (int s = 0; s < 3; ++s)
    sources[s] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16 * s)), flip);
  __m128i least = _mm_set1_epi8(static_cast<char>(0xFF));
  for (int colour = 0; colour < 3; ++colour) {
    __m128i bytes = _mm_setzero_si128();
    for (int s = 0; s < 3; ++s) {
      const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.Lanes[colour][s]));
      bytes = _mm_or_si128(bytes, _mm_shuffle_epi8(sources[s], lanes));
    }
    least = _mm_min_epu8(least, bytes);
  }
  // least < threshold, as least == min(least, threshold - 1)
  const __m128i copper = _mm_cmpeq_epi8(_mm_min_epu8(least, belowThreshold), least);
  return static_cast<std::uint32_t>(_mm_movemask_epi8(copper));
}

// The row's classes 16 pixels at a time up to the last whole 16, into the
// words; returns the first pixel left to class.
__attribute__((target("ssse3"))) std::size_t ClassSixteensWithSsse3(const std::uint8_t* pixels, std::size_t width,
                                                                    std::uint8_t highestCopper, bool inverted,
                                                                    std::uint64_t* words) {
  static const TColourShuffles shuffles;
  const __m128i belowThreshold = _mm_set1_epi8(static_cast<char>(highestCopper));
  const __m128i flip = _mm_set1_epi8(static_cast<char>(inverted ? 0xFF : 0));
  std::size_t x = 0;
  std::uint64_t word = 0;
  for (; x + 16 <= width; x += 16) {
    word |= std::uint64_t{CopperOfSixteen(pixels + x * TBitmap24::BytesPerPixel, belowThreshold, flip, shuffles)}
            << (x % 64);
    if (x % 64 == 48) {
      words[x / 64] = word;
      word = 0;
    }
  }
  if (x % 64 != 0) words[x / 64] = word;  // the rest of this word is or-ed in by the caller
  return x;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

#endif

}  // namespace

// Eight pixels at a time. A layout has few colours, in long runs: eight
// pixels of the colour of one of the last two runs of one colour are told
// by their 24 bytes at once; any other eight are classed one by one.
void TClassedPicture::ClassRow(std::int32_t y, const std::uint8_t* pixels, const TPixelClassifier& classes) {
  std::uint64_t* words = words_.get() + wordsPerRow_ * static_cast<std::size_t>(y);
  const auto width = static_cast<std::size_t>(width_);
  std::uint64_t word = 0;
  std::size_t x = 0;
#ifdef LEITERBAHN_CLASS_WITH_SSSE3
  // A threshold outside 1 ... 255 makes every pixel one class, which the
  // eights below find at once.
  if (classes.Threshold() >= 1 && classes.Threshold() <= 255 && HasSsse3()) {
    x = ClassSixteensWithSsse3(pixels, width, static_cast<std::uint8_t>(classes.Threshold() - 1),
                               classes.Rule() == TThresholdRule::Inverted, words);
    if (x % 64 != 0) word = words[x / 64];
  }
#endif
  TUniformEight recent[2] = {UniformEight(255, classes), UniformEight(0, classes)};
  int older = 1;  // the one of recent[] to replace next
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

/*
 * Tests the picture transforms: quarter, half and three-quarter turns, row flips and column
 * reversals, both as copies and in place, and colour inversion. Each test builds a picture with
 * Numbered, whose pixels are all different, so any pixel landing in the wrong place shows up as a
 * mismatch. Whole pictures are compared with == against the source, or against another transform's
 * result. The in-place variants are checked by comparing them with their copying counterparts over
 * many sizes, including an empty picture and single rows and columns.
 */
#include "picture/flip_rotate.h"

#include <gtest/gtest.h>

#include "picture/invert_bitmap.h"

namespace leiterbahn {
namespace {

// A picture whose every pixel is different: red = x, green = y, blue = 7.
TBitmap24 Numbered(std::int32_t width, std::int32_t height) {
  // Channels are cast to 8 bits, so x and y stay distinct only below 256; every picture here keeps
  // both under 132.
  TBitmap24 picture(width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      picture.SetPixel(x, y, TPixel::FromRgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7));
  return picture;
}

// A 3 x 2 picture turned a quarter becomes 2 x 3, and its new top-left pixel is the source's
// top-right (2, 0).
TEST(Rotate, AQuarterTurnOfThreeByTwoIsTwoByThreeWithTheTopRightPixelFirst) {
  const TBitmap24 source = Numbered(3, 2);
  const TBitmap24 turned = RotateBy90(source);
  EXPECT_EQ(turned.Width(), 2);
  EXPECT_EQ(turned.Height(), 3);
  EXPECT_EQ(turned.Pixel(0, 0), source.Pixel(2, 0));
}

// Each case, pixel by pixel, on pictures larger than a tile and not square.
TEST(Rotate, EachCaseMovesEveryPixelWhereItBelongs) {
  const std::int32_t w = 131;
  const std::int32_t h = 70;
  const TBitmap24 source = Numbered(w, h);
  const TBitmap24 by0 = RotateBy0(source);
  const TBitmap24 by90 = RotateBy90(source);
  const TBitmap24 by180 = RotateBy180(source);
  const TBitmap24 by270 = RotateBy270(source);
  ASSERT_EQ(by90.Width(), h);
  ASSERT_EQ(by90.Height(), w);
  ASSERT_EQ(by270.Width(), h);
  ASSERT_EQ(by270.Height(), w);
  ASSERT_EQ(by180.Width(), w);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const TPixel p = source.Pixel(x, y);
      ASSERT_EQ(by0.Pixel(x, y), p);
      // A quarter turn sends (x, y) to (y, w-1-x); with w = 131, source (130, 0) lands at (0, 0),
      // as in the small case above.
      ASSERT_EQ(by90.Pixel(y, w - 1 - x), p);
      ASSERT_EQ(by180.Pixel(w - 1 - x, h - 1 - y), p);
      // Three quarters send (x, y) to (h-1-y, x), so source (0, 0) lands at (69, 0).
      ASSERT_EQ(by270.Pixel(h - 1 - y, x), p);
    }
  }
}

TEST(Rotate, AnglesPickTheirCase) {
  const TBitmap24 source = Numbered(5, 3);
  EXPECT_EQ(Rotate90(0, source), source);
  // Angles are taken modulo a full turn: 360 acts as 0, and 450 acts as 90.
  EXPECT_EQ(Rotate90(360, source), source);
  EXPECT_EQ(Rotate90(90, source), RotateBy90(source));
  EXPECT_EQ(Rotate90(450, source), RotateBy90(source));
  EXPECT_EQ(Rotate90(180, source), RotateBy180(source));
  EXPECT_EQ(Rotate90(270, source), RotateBy270(source));
  // A negative angle, or one that is not a multiple of 90, must raise EBitmapError with exactly
  // this text.
  for (int angle : {-90, 45, 1}) {
    try {
      Rotate90(angle, source);
      ADD_FAILURE() << "no error for " << angle;
    } catch (const EBitmapError& error) {
      EXPECT_STREQ(error.what(), "Rotate90:  Angle not positive multiple of 90 degrees");
    }
  }
}

TEST(Rotate, FourQuarterTurnsAndTwoFlipsGiveTheSourceBack) {
  const TBitmap24 source = Numbered(67, 130);
  TBitmap24 turned = source;
  // Four quarter turns bring a 67 x 130 picture back with every pixel in place. Flipping rows
  // twice, or flipping and reversing twice, does the same.
  for (int i = 0; i < 4; ++i) turned = Rotate90(90, turned);
  EXPECT_EQ(turned, source);
  EXPECT_EQ(FlipReverse(true, false, FlipReverse(true, false, source)), source);
  EXPECT_EQ(FlipReverse(true, true, FlipReverse(true, true, source)), source);
}

TEST(FlipReverse, FlipsRowsAndReversesColumns) {
  const TBitmap24 source = Numbered(4, 3);
  const TBitmap24 flipped = FlipReverse(true, false, source);
  const TBitmap24 reversed = FlipReverse(false, true, source);
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(flipped.Pixel(x, 2 - y), source.Pixel(x, y));
      EXPECT_EQ(reversed.Pixel(3 - x, y), source.Pixel(x, y));
    }
  }
  // With both flags false, the copy equals the source.
  EXPECT_EQ(FlipReverse(false, false, source), source);
}

TEST(Transforms, LeaveTheirSourceAndMapEmptyToEmpty) {
  const TBitmap24 source = Numbered(3, 2);
  const TBitmap24 before = source;
  RotateBy90(source);
  RotateBy270(source);
  FlipReverse(true, true, source);
  // The transforms return new pictures, so the source must be unchanged afterwards.
  EXPECT_EQ(source, before);
  const TBitmap24 empty;
  EXPECT_TRUE(Rotate90(90, empty).Empty());
  EXPECT_TRUE(FlipReverse(true, false, empty).Empty());
  TBitmap24 alsoEmpty;
  // InvertBitmap works in place and must leave an empty bitmap empty.
  InvertBitmap(alsoEmpty);
  EXPECT_TRUE(alsoEmpty.Empty());
}

TEST(InvertBitmap, TurnsBlackWhiteAndTwiceGivesTheSource) {
  TBitmap24 black(2, 2);
  InvertBitmap(black);
  // A newly made bitmap is expected to invert to white.
  EXPECT_EQ(black.Pixel(1, 1), TPixel::White());
  const TBitmap24 source = Numbered(9, 5);
  TBitmap24 picture = source;
  InvertBitmap(picture);
  // Each channel v becomes 255 - v: Numbered's pixel (3, 2) holds (3, 2, 7) and turns into (252,
  // 253, 248). Inverting twice restores the source.
  EXPECT_EQ(picture.Pixel(3, 2), TPixel::FromRgb(252, 253, 248));
  InvertBitmap(picture);
  EXPECT_EQ(picture, source);
}

// In place and as a copy give the same picture, for every flag pair, odd and
// even sides, a single row or column and no pixels at all.
TEST(FlipInPlace, GivesWhatTheCopyGives) {
  // The sizes cover no pixels, one pixel, a single column and a single row, odd and even sides,
  // and a non-square picture larger than a tile.
  for (auto [w, h] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{1, 4}, std::pair{4, 1}, std::pair{3, 2},
                      std::pair{5, 5}, std::pair{131, 70}}) {
    const TBitmap24 source = Numbered(w, h);
    for (bool flip : {false, true}) {
      for (bool reverse : {false, true}) {
        TBitmap24 picture = source;
        FlipReverseInPlace(flip, reverse, picture);
        EXPECT_EQ(picture, FlipReverse(flip, reverse, source)) << w << " x " << h << " " << flip << reverse;
      }
    }
    TBitmap24 turned = source;
    // The in-place half turn must match the copying half turn for the same sizes.
    RotateBy180InPlace(turned);
    EXPECT_EQ(turned, RotateBy180(source)) << w << " x " << h;
  }
}

}  // namespace
}  // namespace leiterbahn

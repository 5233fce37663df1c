/*
 * Checks the 24-bit picture by example: its bytes in memory, black pixels when it is made, white
 * reads and ignored writes outside its bounds, copies that own their pixels, sizes without pixels,
 * and filling.
 */
#include "picture/bitmap24.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace leiterbahn {
namespace {

TEST(Bitmap24, StoresRowsTopDownInBlueGreenRedOrder) {
  TBitmap24 picture(3, 2);
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Height(), 2);
  EXPECT_EQ(picture.Pixel(1, 1), TPixel::Black());
  picture.SetPixel(2, 1, TPixel::FromRgb(10, 20, 30));
  // At three bytes a pixel, x = 2 starts at byte 6 of row 1, so bytes 6 to 8 hold its blue, green
  // and red.
  const std::uint8_t* row = picture.Row(1);
  EXPECT_EQ(row[6], 30);  // blue
  EXPECT_EQ(row[7], 20);  // green
  EXPECT_EQ(row[8], 10);  // red
  EXPECT_EQ(picture.Pixel(2, 1), TPixel::FromRgb(10, 20, 30));
}

TEST(Bitmap24, ReadsWhiteOutsideAndIgnoresWritesThere) {
  TBitmap24 picture(2, 2);
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {1000000, 1000000}})
    EXPECT_EQ(picture.Pixel(x, y), TPixel::White());
  picture.SetPixel(2, 0, TPixel::White());
  picture.SetPixel(-1, -1, TPixel::White());
  // The writes outside changed nothing, so the picture still equals a fresh black 2 x 2 one.
  EXPECT_EQ(picture, TBitmap24(2, 2));
  // A default picture has no pixels, so even (0, 0) lies outside and reads white.
  EXPECT_EQ(TBitmap24().Pixel(0, 0), TPixel::White());
}

TEST(Bitmap24, CopiesOwnTheirPixels) {
  TBitmap24 original(2, 1);
  TBitmap24 copy = original;
  copy.SetPixel(0, 0, TPixel::White());
  EXPECT_EQ(original.Pixel(0, 0), TPixel::Black());
  EXPECT_NE(copy, original);
  original = copy;
  EXPECT_EQ(original, copy);
  TBitmap24 moved = std::move(copy);
  EXPECT_EQ(moved.Pixel(0, 0), TPixel::White());
  EXPECT_TRUE(copy.Empty());  // NOLINT(bugprone-use-after-move): a moved-from picture is empty
}

TEST(Bitmap24, KeepsTheSizeOfAPictureWithoutPixelsAndRefusesNegativeSizes) {
  // Width 0 leaves no pixels, yet the height of 5 is kept and copied.
  const TBitmap24 picture(0, 5);
  EXPECT_EQ(picture.Height(), 5);
  EXPECT_TRUE(picture.Empty());
  EXPECT_EQ(TBitmap24(picture).Height(), 5);
  EXPECT_THROW(TBitmap24(-1, 2), std::invalid_argument);
}

TEST(Bitmap24, FillsWithAnyColour) {
  TBitmap24 picture(3, 3);
  picture.Fill(TPixel::FromRgb(1, 2, 3));
  EXPECT_EQ(picture.Pixel(2, 2), TPixel::FromRgb(1, 2, 3));
  picture.Fill(TPixel::White());
  EXPECT_EQ(picture.Pixel(0, 0), TPixel::White());
}

}  // namespace
}  // namespace leiterbahn

#include "picture/classed_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <thread>

namespace leiterbahn {
namespace {

// Pixels of two colours, a copper one and a free one, in runs of 1 to 80:
// runs end inside words, at their edges and beyond them.
TBitmap24 TwoColourRuns(std::int32_t width, std::int32_t height, unsigned seed) {
  std::mt19937 random(seed);
  TBitmap24 picture(width, height);
  picture.Fill(TPixel::White());
  for (std::int32_t y = 0; y < height; ++y) {
    bool copper = random() % 2 == 0;
    for (std::int32_t x = 0; x < width; copper = !copper) {
      const std::int32_t end = std::min<std::int32_t>(width, x + 1 + static_cast<std::int32_t>(random() % 80));
      for (; x < end; ++x)
        if (copper) picture.SetPixel(x, y, TPixel::FromRgb(20, 20, 20));
    }
  }
  return picture;
}

// Where the run of runClass from x ends, pixel by pixel.
std::int32_t RunEndOneByOne(const TBitmap24& picture, const TPixelClassifier& classes, std::int32_t y, std::int32_t x,
                            std::int32_t limit, TPixelClass runClass) {
  while (x < limit && classes.At(picture.Row(y), x) == runClass) ++x;
  return x;
}

// Each run's end is found where one pixel after another would find it,
// from every column and up to limits inside the row, for widths on both
// sides of the 64 pixels of a word.
TEST(ClassedPicture, FindsWhereEachRunEndsAsPixelByPixel) {
  const TPixelClassifier classes(128);
  for (const std::int32_t width : {1, 7, 8, 9, 63, 64, 65, 127, 128, 129, 300}) {
    const TBitmap24 picture = TwoColourRuns(width, 3, static_cast<unsigned>(width));
    const TClassedPicture classed = TClassedPicture::Of(picture, classes);
    ASSERT_EQ(classed.Width(), width);
    ASSERT_EQ(classed.Height(), 3);
    for (std::int32_t y = 0; y < 3; ++y) {
      const TClassedRow row = classed.Row(y);
      for (std::int32_t x = 0; x < width; ++x) {
        ASSERT_EQ(row.At(x), classes.At(picture.Row(y), x)) << width << ": " << x << ", " << y;
        for (const std::int32_t limit : {x, x + 1, (x + width) / 2 + 1, width}) {
          if (limit < x || limit > width) continue;
          for (const TPixelClass runClass : {TPixelClass::Copper, TPixelClass::Free})
            ASSERT_EQ(row.RunEnd(x, limit, runClass), RunEndOneByOne(picture, classes, y, x, limit, runClass))
                << width << ": from " << x << " to " << limit << " in row " << y;
        }
      }
    }
  }
}

// Every pixel gets the class Classify gives it, whatever its colours: each
// of blue, green and red alone below the threshold, at it and above it, for
// thresholds at both ends and beyond them, for widths on both sides of 16
// and 64 pixels, and in runs of one colour as well as pixel by pixel.
TEST(ClassedPicture, ClassesEveryPixelAsClassifyDoes) {
  std::mt19937 random(7);
  for (const std::int32_t threshold : {-1, 0, 1, 2, 100, 128, 254, 255, 256, 1000}) {
    const TPixelClassifier classes(threshold);
    for (const std::int32_t width : {1, 15, 16, 17, 47, 48, 63, 64, 65, 79, 80, 200}) {
      TBitmap24 picture(width, 2);
      const auto near = [&] {
        const int value = threshold - 2 + static_cast<int>(random() % 5);
        return static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 256 : std::clamp(value, 0, 255));
      };
      for (std::int32_t x = 0; x < width; ++x) {
        picture.SetPixel(x, 0, TPixel::FromRgb(near(), near(), near()));
        const std::uint8_t grey = random() % 2 == 0 ? 255 : near();
        picture.SetPixel(x, 1, x / 10 % 2 == 0 ? TPixel::FromRgb(grey, 255, 255) : TPixel::FromRgb(255, 255, grey));
      }
      const TClassedPicture classed = TClassedPicture::Of(picture, classes);
      for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < width; ++x)
          ASSERT_EQ(classed.Row(y).At(x), classes.At(picture.Row(y), x))
              << "threshold " << threshold << ", width " << width << ": " << x << ", " << y;
    }
  }
}

TEST(ClassedPicture, StartsWithEveryPixelOfTheClassAsked) {
  const TClassedPicture copper(70, 2, TPixelClass::Copper);
  EXPECT_EQ(copper.Row(1).RunEnd(0, 70, TPixelClass::Copper), 70);
  const TClassedPicture free(70, 2, TPixelClass::Free);
  EXPECT_EQ(free.Row(0).RunEnd(3, 70, TPixelClass::Free), 70);
}

// A row still being read is handed out once it has arrived; a reader's
// error reaches whoever waits for a row it did not deliver.
TEST(ClassedPicture, HandsOutRowsAsTheyArriveAndTheReadersError) {
  const TPixelClassifier classes(128);
  const TBitmap24 picture = TwoColourRuns(100, 50, 3);
  auto classed = std::make_shared<TClassedPicture>(100, 50, TPixelClass::Free);
  auto arrival = std::make_shared<TRowArrival>();
  classed->ExpectRows(arrival);
  std::thread reader([&] {
    for (std::int32_t y = 0; y < 50; ++y) {
      classed->ClassRow(y, picture.Row(y), classes);
      arrival->Arrived(y + 1);
    }
  });
  for (std::int32_t y = 49; y >= 0; y -= 7)
    EXPECT_EQ(classed->Row(y).At(99), classes.At(picture.Row(y), 99)) << y;
  classed->AwaitRows();
  reader.join();

  TRowArrival failing;
  failing.Arrived(4);
  std::thread failer([&] { failing.Failed(std::make_exception_ptr(std::runtime_error("Stream-Lesefehler"))); });
  EXPECT_THROW(failing.WaitFor(9), std::runtime_error);
  failer.join();
}

}  // namespace
}  // namespace leiterbahn

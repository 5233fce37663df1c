#include "picture/classed_transforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "picture/flip_rotate.h"
#include "picture/invert_bitmap.h"

namespace leiterbahn {
namespace {

// Thresholds at both ends of 1 ... 255, around the middle and beyond.
const std::int32_t kThresholds[] = {-5, 0, 1, 2, 127, 128, 129, 254, 255, 256, 1000};

// Every value of each channel near the threshold t and its mirror 256 - t,
// where the plain and the inverted rule change their minds, and anything
// now and then; in runs of one colour as well, which the classing finds by
// their bytes.
TBitmap24 RandomPicture(std::int32_t width, std::int32_t height, std::int32_t threshold, std::mt19937& random) {
  const auto value = [&]() -> std::uint8_t {
    const int centre = random() % 2 == 0 ? threshold : 256 - threshold;
    const int near = centre - 2 + static_cast<int>(random() % 5);
    return static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 256 : std::clamp(near, 0, 255));
  };
  TBitmap24 picture(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    TPixel run = TPixel::White();
    for (std::int32_t x = 0; x < width; ++x) {
      if (random() % 6 != 0) run = TPixel::FromRgb(value(), value(), value());
      picture.SetPixel(x, y, run);
    }
  }
  return picture;
}

// The classes as text, a row per line, '#' copper and '.' free.
std::string ClassText(const TClassedPicture& classes) {
  std::string text;
  for (std::int32_t y = 0; y < classes.Height(); ++y) {
    const TClassedRow row = classes.Row(y);
    for (std::int32_t x = 0; x < classes.Width(); ++x) text += row.At(x) == TPixelClass::Copper ? '#' : '.';
    text += '\n';
  }
  return text;
}

std::string PixelClassText(const TBitmap24& picture, const TPixelClassifier& classes) {
  return ClassText(TClassedPicture::Of(picture, classes));
}

// Sizes on both sides of the 64 pixels of a word, and not square, so that a
// turn that mixes up width and height or a word's edge shows.
const std::pair<std::int32_t, std::int32_t> kSizes[] = {{1, 1},  {1, 5},  {7, 1},    {63, 2},  {64, 64},
                                                        {65, 3}, {3, 65}, {130, 70}, {70, 129}};

TEST(ClassedTransforms, TurnAndFlipMoveEachClassWhereTheyMoveItsPixel) {
  std::mt19937 random(11);
  const TPixelClassifier classes(128);
  for (const auto& [width, height] : kSizes) {
    const TBitmap24 picture = RandomPicture(width, height, 128, random);
    const TClassedPicture classed = TClassedPicture::Of(picture, classes);
    const TClassedPicture turned = TurnedQuarter(classed);
    ASSERT_EQ(turned.Width(), height);
    ASSERT_EQ(turned.Height(), width);
    EXPECT_EQ(ClassText(turned), PixelClassText(Rotate90(90, picture), classes)) << width << " x " << height;
    EXPECT_EQ(ClassText(Flipped(classed)), PixelClassText(FlipReverse(true, false, picture), classes))
        << width << " x " << height;
  }
}

// The inverted rule is the inverted picture's classes, not the plain ones
// negated: a pixel of (10, 200, 200) at 128 is copper under both.
TEST(ClassedTransforms, TheInvertedRuleClassesAsTheInvertedPictureIsClassed) {
  std::mt19937 random(5);
  for (const std::int32_t threshold : kThresholds) {
    for (const std::int32_t width : {1, 15, 16, 17, 48, 63, 64, 65, 200}) {
      const TBitmap24 picture = RandomPicture(width, 3, threshold, random);
      TBitmap24 inverted = picture;
      InvertBitmap(inverted);
      EXPECT_EQ(PixelClassText(picture, TPixelClassifier(threshold, TThresholdRule::Inverted)),
                PixelClassText(inverted, TPixelClassifier(threshold)))
          << "threshold " << threshold << ", width " << width;
    }
    EXPECT_EQ(TPixelClassifier(threshold, TThresholdRule::Inverted).Outside(), TPixelClassifier(threshold).Outside());
  }
  const TPixelClassifier plain(128);
  const TPixelClassifier inverted(128, TThresholdRule::Inverted);
  EXPECT_EQ(plain.Classify(200, 200, 10), TPixelClass::Copper);
  EXPECT_EQ(inverted.Classify(200, 200, 10), TPixelClass::Copper);
}

// Every sequence of up to three of the window's buttons ('i' "Invertiere
// BMP", 'f' "Spiegele BMP", 'r' "Drehe BMP"): the pixels transformed and
// classed have the classes of the picture read under the rule of the
// inverts' number, then turned and flipped in order, as the converter does.
std::vector<std::string> ButtonSequences() {
  std::vector<std::string> sequences{""};
  for (std::size_t first = 0; first < sequences.size() && sequences[first].size() < 3; ++first)
    for (const char button : {'i', 'f', 'r'}) sequences.push_back(sequences[first] + button);
  return sequences;
}

TBitmap24 PressedOnPixels(TBitmap24 picture, const std::string& buttons) {
  for (const char button : buttons) {
    if (button == 'i') InvertBitmap(picture);
    if (button == 'f') FlipReverseInPlace(true, false, picture);
    if (button == 'r') picture = Rotate90(90, picture);
  }
  return picture;
}

TClassedPicture PressedOnClasses(const TBitmap24& picture, std::int32_t threshold, const std::string& buttons) {
  const bool oddInverts = std::count(buttons.begin(), buttons.end(), 'i') % 2 == 1;
  TClassedPicture classes = TClassedPicture::Of(
      picture, TPixelClassifier(threshold, oddInverts ? TThresholdRule::Inverted : TThresholdRule::Plain));
  for (const char button : buttons) {
    if (button == 'f') classes = Flipped(classes);
    if (button == 'r') classes = TurnedQuarter(classes);
  }
  return classes;
}

TEST(ClassedTransforms, EverySequenceOfButtonsGivesTheClassesOfTheTransformedPixels) {
  const std::vector<std::string> sequences = ButtonSequences();
  ASSERT_EQ(sequences.size(), 40u);
  std::mt19937 random(3);
  for (const std::int32_t threshold : kThresholds) {
    const TBitmap24 picture = RandomPicture(67, 5, threshold, random);
    for (const std::string& buttons : sequences)
      ASSERT_EQ(ClassText(PressedOnClasses(picture, threshold, buttons)),
                PixelClassText(PressedOnPixels(picture, buttons), TPixelClassifier(threshold)))
          << "threshold " << threshold << ", buttons \"" << buttons << '"';
  }
}

}  // namespace
}  // namespace leiterbahn

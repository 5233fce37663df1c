/*
 * Tests reading a bitmap's resolution, turning it into scale figures, and loading a picture file
 * into shared picture state. Loaded builds an in-memory bitmap whose 16-bit resolution field is
 * set directly, and ReadBitmapDpi and ComputeScale take it as it is. LoadPictureTest writes real
 * files in a temporary folder and passes them through LoadPicture, whose state feeds
 * MakeLoadDisplay for the shown texts. The failure tests fix which state fields a failed or empty
 * load clears and which it keeps.
 */
#include "picture/picture_loader.h"

#include <gtest/gtest.h>

#include <string>

#include "picture/bmp_writer.h"
#include "io/number_text.h"
#include "support/bmp_fixtures.h"
#include "support/temp_folder.h"

namespace leiterbahn {
namespace {

using testing_support::TTempFolder;

// A loaded bitmap of the given size whose resolution field is set directly, with no file involved.
TLoadedBitmap Loaded(std::int32_t width, std::int32_t height, std::uint16_t resolutionField) {
  TLoadedBitmap loaded;
  loaded.Picture = TBitmap24(width, height);
  loaded.ResolutionField = resolutionField;
  return loaded;
}

TEST(ReadBitmapDpi, DividesByInchesPerMetreRoundingHalfToEven) {
  struct Case {
    std::uint32_t pixelsPerMetre;
    std::int32_t dpi;
  };
  for (const Case& c : {Case{2835, 72}, Case{2834, 72}, Case{11811, 300}, Case{0, 0}, Case{70000, 113},
                        Case{23622, 600}, Case{47244, 1200}, Case{59, 1}, Case{60, 2}, Case{20, 1}, Case{19, 0}}) {
    // The field holds 16 bits, so each case is masked first: 70000 keeps its low 16 bits, 4464,
    // and 4464 / 39.37 = 113.39 rounds to 113. The small cases pin the rounding: 59 gives 1.499 →
    // 1, 60 gives 1.524 → 2, and 19 gives 0.48 → 0.
    EXPECT_EQ(ReadBitmapDpi(Loaded(1, 1, static_cast<std::uint16_t>(c.pixelsPerMetre & 0xFFFF))), c.dpi)
        << c.pixelsPerMetre << " pixels per metre";
  }
  // A default-constructed loaded bitmap reads as 0 dpi.
  EXPECT_EQ(ReadBitmapDpi(TLoadedBitmap{}), 0);
}

TEST(ComputeScale, ScalesByUnit) {
  TScaleInfo cm;
  // Under cm the divisor is a tenth of the dpi, 300 → 30, so the width is 600 / 30 × 2.54 = 50.8.
  // Each pitch is that length spread over the pixel count.
  ComputeScale(Loaded(600, 300, 11811), kUnitCm, cm);
  EXPECT_EQ(cm.Dpi, 300);
  EXPECT_EQ(cm.Divisor, 30);
  EXPECT_FALSE(cm.DefaultUsed);
  EXPECT_EQ(cm.WidthMm, 600 / 30.0 * 2.54);
  EXPECT_EQ(cm.PitchX, cm.WidthMm / 600);
  EXPECT_EQ(cm.PitchY, cm.HeightMm / 300);
  TScaleInfo mm;
  // Under mm the divisor is the dpi itself, so the same picture's height is 300 / 300 × 2.54 =
  // 2.54.
  ComputeScale(Loaded(600, 300, 11811), kUnitMm, mm);
  EXPECT_EQ(mm.Divisor, 300);
  EXPECT_EQ(mm.HeightMm, 300 / 300.0 * 2.54);
}

TEST(ComputeScale, TheDefaultReplacesTheDivisorUnderEitherUnit) {
  for (int unit : {kUnitMm, kUnitCm}) {
    TScaleInfo scale;
    // A zero field gives Dpi 0 but the divisor 72 under both units, so 720 pixels span 720 / 72 ×
    // 2.54 = 25.40.
    ComputeScale(Loaded(720, 10, 0), unit, scale);
    EXPECT_EQ(scale.Dpi, 0);
    EXPECT_TRUE(scale.DefaultUsed);
    EXPECT_EQ(scale.Divisor, 72);
    EXPECT_EQ(FormatFixed(scale.WidthMm, 2, '.'), "25.40");
  }
}

// A resolution given in place of the file's scales as a file with it does,
// also beyond what the file's 16-bit field can hold.
TEST(ComputeScale, AGivenResolutionScalesAsAFileWithIt) {
  for (int unit : {kUnitMm, kUnitCm}) {
    TScaleInfo fromFile, given;
    ComputeScale(Loaded(600, 300, 23622), unit, fromFile);
    // The width, height and dpi are given as plain numbers; at 600 dpi the result must match a
    // file whose field holds 23622.
    ComputeScaleAtDpi(600, 300, 600, unit, given);
    EXPECT_EQ(given.Dpi, 600);
    EXPECT_FALSE(given.DefaultUsed);
    EXPECT_EQ(given.Divisor, fromFile.Divisor);
    EXPECT_EQ(given.WidthMm, fromFile.WidthMm);
    EXPECT_EQ(given.PitchX, fromFile.PitchX);
    EXPECT_EQ(given.PitchY, fromFile.PitchY);
  }
  TScaleInfo fine;
  // 100000 dpi is beyond the 16-bit field; under cm the divisor is 10000, so 100000 / 10000 × 2.54
  // = 25.40.
  ComputeScaleAtDpi(100000, 1, 100000, kUnitCm, fine);
  EXPECT_EQ(fine.Divisor, 10000);
  EXPECT_EQ(FormatFixed(fine.WidthMm, 2, '.'), "25.40");
  TScaleInfo coarse;
  ComputeScaleAtDpi(10, 10, 1, kUnitCm, coarse);  // a tenth of a pixel per inch under "cm"
  EXPECT_FALSE(coarse.DefaultUsed);
  EXPECT_EQ(FormatFixed(coarse.WidthMm, 2, '.'), "254.00");
}

TEST(ComputeScale, AnEmptyPictureHasNoPitchesAndKeepsTheOldOnes) {
  TScaleInfo scale;
  scale.PitchX = 0.1;
  scale.PitchY = 0.2;
  try {
    // An empty picture makes ComputeScale throw EInvalidOp. DefaultUsed is already set when it
    // throws, but the earlier pitches stay.
    ComputeScale(TLoadedBitmap{}, kUnitCm, scale);
    FAIL() << "no error";
  } catch (const EInvalidOp& error) {
    EXPECT_STREQ(error.what(), "Invalid floating point operation");
  }
  EXPECT_TRUE(scale.DefaultUsed);
  EXPECT_EQ(scale.PitchX, 0.1);
  EXPECT_EQ(scale.PitchY, 0.2);
}

class LoadPictureTest : public testing::Test {
 protected:
  // Writes a 24-bit BMP of width × height with the given pixels-per-metre value and a white pixel
  // at (0, 0), and returns its path.
  std::string Save(const std::string& name, std::int32_t width, std::int32_t height, std::int32_t pixelsPerMetre) {
    TBitmap24 picture(width, height);
    picture.SetPixel(0, 0, TPixel::White());
    const std::string path = folder_.File(name);
    SaveBitmap24(path, picture, pixelsPerMetre);
    return path;
  }
  TTempFolder folder_;
  TPictureState state_;
};

TEST_F(LoadPictureTest, ShowsTheScaleOfA300DpiPictureUnderBothUnits) {
  const std::string path = Save("a.bmp", 600, 300, 11811);
  // 11811 pixels per metre reads as 300 dpi. The later mm load reuses the same state.
  LoadPicture(path, kUnitCm, state_);
  TLoadDisplay shown = MakeLoadDisplay(state_, '.');
  EXPECT_EQ(shown.Width, "600");
  EXPECT_EQ(shown.Height, "300");
  EXPECT_EQ(shown.Dpi, "300.00");
  EXPECT_EQ(shown.WidthMm, "50.80");
  EXPECT_EQ(shown.HeightMm, "25.40");
  // 25.4 / 300 = 0.084667, shown with five decimals.
  EXPECT_EQ(shown.PitchY, "0.08467");
  EXPECT_EQ(state_.Preview, state_.LoadedBitmap.Picture);
  EXPECT_TRUE(state_.PictureRead);

  // Reloading under mm shows each length a tenth as large, with ',' as the decimal separator.
  LoadPicture(path, kUnitMm, state_);
  shown = MakeLoadDisplay(state_, ',');
  EXPECT_EQ(shown.Dpi, "300,00");
  EXPECT_EQ(shown.WidthMm, "5,08");
  EXPECT_EQ(shown.HeightMm, "2,54");
  EXPECT_EQ(shown.PitchY, "0,00847");
}

TEST_F(LoadPictureTest, WithoutResolutionShowsTheDefault) {
  LoadPicture(Save("a.bmp", 720, 72, 0), kUnitCm, state_);
  const TLoadDisplay shown = MakeLoadDisplay(state_, '.');
  // The default resolution is shown as "72" with a marker rather than as a two-decimal number.
  EXPECT_EQ(shown.Dpi, "72  (default)");
  EXPECT_EQ(shown.WidthMm, "25.40");
}

TEST_F(LoadPictureTest, ACoreHeaderFileHasNoResolution) {
  testing_support::TBmpFixture f;
  // A 12-byte header carries no resolution field. The pixel data is one row of 720 × 3 = 2160
  // bytes.
  f.headerSize = 12;
  f.width = 720;
  f.height = 1;
  f.pixelData = testing_support::TBytes(2160, 0);
  const testing_support::TBytes bytes = testing_support::BuildBmp(f);
  testing_support::WriteFileBytes(folder_.File("core.bmp"), std::string(bytes.begin(), bytes.end()));
  LoadPicture(folder_.File("core.bmp"), kUnitMm, state_);
  EXPECT_EQ(state_.Scale.Dpi, 0);
  EXPECT_EQ(MakeLoadDisplay(state_, '.').Dpi, "72  (default)");
}

TEST_F(LoadPictureTest, AFailedReadEmptiesTheLoadedPictureAndKeepsTheRest) {
  LoadPicture(Save("a.bmp", 600, 300, 11811), kUnitCm, state_);
  const TBitmap24 preview = state_.Preview;
  const double pitch = state_.Scale.PitchY;
  testing_support::WriteFileBytes(folder_.File("bad.bmp"), "XX not a bitmap at all");
  // A file that is not a bitmap throws EBmpError. It empties only the loaded picture and clears
  // PictureRead, while the preview and pitches keep the earlier load.
  EXPECT_THROW(LoadPicture(folder_.File("bad.bmp"), kUnitCm, state_), EBmpError);
  EXPECT_TRUE(state_.LoadedBitmap.Picture.Empty());
  EXPECT_FALSE(state_.PictureRead);
  EXPECT_EQ(state_.Preview, preview);
  EXPECT_EQ(state_.Scale.PitchY, pitch);
  // A missing file fails the same way and leaves the preview as it was.
  EXPECT_THROW(LoadPicture(folder_.File("missing.bmp"), kUnitCm, state_), EBmpError);
  EXPECT_EQ(state_.Preview, preview);
}

TEST_F(LoadPictureTest, AnEmptyFileEndsAtThePitches) {
  LoadPicture(Save("a.bmp", 600, 300, 11811), kUnitCm, state_);
  const double pitch = state_.Scale.PitchX;
  testing_support::WriteFileBytes(folder_.File("empty.bmp"), "");
  // An empty file passes reading and fails at the pitch step with EInvalidOp. PictureRead is set,
  // the preview becomes empty and the default resolution shows, but the pitches keep their earlier
  // value.
  EXPECT_THROW(LoadPicture(folder_.File("empty.bmp"), kUnitCm, state_), EInvalidOp);
  EXPECT_TRUE(state_.PictureRead);
  EXPECT_TRUE(state_.Preview.Empty());
  EXPECT_TRUE(state_.Scale.DefaultUsed);
  EXPECT_EQ(MakeLoadDisplay(state_, '.').Dpi, "72  (default)");
  EXPECT_EQ(state_.Scale.PitchX, pitch);
}

}  // namespace
}  // namespace leiterbahn

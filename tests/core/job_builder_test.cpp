/*
 * Tests that BuildJob turns the machine text fields, the job settings and a picture source into a
 * TGCodeJob. The kParameterKeys table drives the field checks through member pointers. The picture
 * tests check four cases: the job points at the caller's bitmap instead of copying it, a failed
 * load leaves a zero-sized job that Generate refuses, classes read from a file keep the pitches of
 * their load, and a transformed picture keeps its own pixels with the classes made once.
 */
#include "job/job_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "picture/pixel_class.h"
#include "raster/gcode_generator.h"

namespace leiterbahn {
namespace {

// Writes "value 1", "value 2" and so on through each row's member pointer in table order, so rows
// that share a field would leave fewer distinct strings.
TParameterFields DistinctValues() {
  TParameterFields values;
  int n = 0;
  for (const TParameterKey& key : kParameterKeys) values.*key.Field = "value " + std::to_string(++n);
  return values;
}

TEST(MachineValueTable, KeysOptionsAndFieldsAreEachNamedOnce) {
  std::set<std::string> keys, options, windowFields;
  for (const TParameterKey& key : kParameterKeys) {
    EXPECT_TRUE(keys.insert(key.Key).second) << key.Key;
    if (key.Option != nullptr) {
      EXPECT_TRUE(options.insert(key.Option).second) << key.Option;
    }
    if (key.WindowField != nullptr) {
      EXPECT_TRUE(windowFields.insert(key.WindowField).second) << key.WindowField;
    }
  }
  // Each row fills a field of its own: distinct values all survive a round.
  const TParameterFields values = DistinctValues();
  std::set<std::string> seen;
  for (const TParameterKey& key : kParameterKeys) seen.insert(values.*key.Field);
  // If two rows pointed at one field, the later write would overwrite the earlier, and the set
  // would hold fewer strings than the table has rows.
  EXPECT_EQ(seen.size(), kParameterKeys.size());
}

TEST(BuildJob, EveryMachineValueBecomesItsJobText) {
  const TParameterFields values = DistinctValues();
  const TBitmap24 picture(4, 3);
  const TScaleInfo scale;
  // The final true marks the picture as loaded, and the settings stay at their defaults.
  const TGCodeJob job = BuildJob(values, {}, {picture, scale, true});
  for (const TParameterKey& key : kParameterKeys) {
    if (key.JobText != nullptr) {
      // Only rows with a JobText pointer reach the job. LaserOn and OffsetZ are checked by name
      // below.
      EXPECT_EQ(job.*key.JobText, values.*key.Field) << key.Key;
    }
  }
  EXPECT_EQ(job.LaserOnText, values.LaserOn);
  EXPECT_EQ(job.OffsetZText, values.OffsetZ);
}

TEST(BuildJob, ScansThePictureAsItStandsAndRefersToIt) {
  const TBitmap24 turned(3, 7);
  TScaleInfo scale;
  scale.PitchX = 0.1;
  scale.PitchY = 0.2;
  TJobSettings settings;
  settings.OutputFileName = "out.gcode";
  settings.ToolMode = kToolModeZFeed;
  settings.Homing = true;
  const TGCodeJob job = BuildJob({}, settings, {turned, scale, true});
  EXPECT_TRUE(job.PictureLoaded);
  EXPECT_EQ(job.Width, 3);
  EXPECT_EQ(job.Height, 7);
  // Compares addresses, so the job's picture must be the caller's bitmap itself.
  EXPECT_EQ(&*job.Picture, &turned) << "the run copies no pixels";
  EXPECT_EQ(job.PitchX, 0.1);
  EXPECT_EQ(job.PitchY, 0.2);
  EXPECT_EQ(job.OutputFileName, "out.gcode");
  EXPECT_EQ(job.ToolMode, kToolModeZFeed);
  EXPECT_TRUE(job.Homing);
  // Outline is never set, so it must come through as false.
  EXPECT_FALSE(job.Outline);
}

TEST(BuildJob, AfterAFailedLoadTheRunIsRefused) {
  const TBitmap24 stillShown(5, 5);
  const TScaleInfo scale;
  TJobSettings settings;
  settings.OutputFileName = "never.gcode";
  // The false load flag wins over the 5 x 5 bitmap that is passed, so the job reports no size.
  const TGCodeJob job = BuildJob({}, settings, {stillShown, scale, false});
  EXPECT_FALSE(job.PictureLoaded);
  EXPECT_EQ(job.Width, 0);
  EXPECT_EQ(job.Height, 0);
  EXPECT_THROW(Generate(job, nullptr, nullptr), EGCodeError);
}

TEST(BuildJob, ScansAFilesClassesAtTheirSizeWithThePitchesOfTheirLoad) {
  const auto classes =
      std::make_shared<const TClassedPicture>(TClassedPicture::Of(TBitmap24(3, 2), TPixelClassifier(128)));
  constexpr std::uint16_t kResolutionField = 11811;  // 300 dpi
  TScaleInfo expected;
  ComputeScale(3, 2, kResolutionField, kUnitMm, expected);
  // As the converter builds it: the classes as read, the scale of their load.
  const TGCodeJob job = BuildJob({}, {}, TJobPictureSource(TJobPicture::Classed(classes, 128), expected));
  EXPECT_TRUE(job.PictureLoaded);
  EXPECT_EQ(job.Width, 3);
  EXPECT_EQ(job.Height, 2);
  EXPECT_EQ(job.PitchX, expected.PitchX);
  EXPECT_EQ(job.PitchY, expected.PitchY);
  EXPECT_EQ(job.Picture.ClassesAt(128), classes) << "the run scans the classes as read";
  // A picture built from shared classes holds an empty bitmap, so its width is 0.
  EXPECT_EQ(job.Picture->Width(), 0) << "no pixels are held";

  const auto empty = std::make_shared<const TClassedPicture>(TClassedPicture::Of(TBitmap24(), TPixelClassifier(128)));
  TScaleInfo emptyScale;
  // ComputeScale refuses a 0 x 0 picture by throwing EInvalidOp.
  EXPECT_THROW(ComputeScale(empty->Width(), empty->Height(), kResolutionField, kUnitMm, emptyScale), EInvalidOp);
}

// The converter's transformed picture: the pixels are saved, the classes
// made once are scanned by the program's runs and the check alike.
TEST(BuildJob, KeepsAPictureOfItsOwnWithTheClassesMadeOnce) {
  TScaleInfo scale;
  scale.PitchX = scale.PitchY = 0.5;
  const TGCodeJob job = BuildJob({}, {}, {TJobPicture::Classed(TBitmap24(7, 3), 128), scale});
  EXPECT_EQ(job.Width, 7);
  EXPECT_EQ(job.Height, 3);
  EXPECT_EQ(job.PitchY, 0.5);
  EXPECT_EQ(job.Picture->Width(), 7);
  // Two calls must return the same shared classes, showing they were made once.
  EXPECT_EQ(job.Picture.ClassesAt(128), job.Picture.ClassesAt(128));
  // A threshold other than the 128 the picture was classed with throws.
  EXPECT_THROW(job.Picture.ClassesAt(100), std::logic_error);
}

}  // namespace
}  // namespace leiterbahn

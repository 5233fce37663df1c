// "Reihenfolge:" and "Zeilenabstand:": the spellings a parameter file may
// hold, the defaults per profile, the refusals, and a job at its line
// interval as the writers, the check and its report see it.
#include "job/raster_order.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <functional>
#include <string>

#include "job/controller_profile.h"
#include "job/interval_job.h"
#include "machine/gcode_verify.h"
#include "picture/line_interval.h"
#include "raster/gcode_generator.h"
#include "support/cell_rows.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

// The cases cover the umlaut in UTF-8 and in Latin-1, capital letters, the "ae" spelling and
// surrounding spaces or tabs. Empty or whitespace-only text gives nullopt and is not treated as an
// error.
TEST(RasterOrderTest, ReadsBothWordsInEveryEncodingAndCase) {
  const std::pair<const char*, std::optional<TRasterOrder>> cases[] = {
      {"B\xC3\xA4nder", TRasterOrder::Bands},    // UTF-8
      {"B\xE4nder", TRasterOrder::Bands},        // Latin-1
      {" B\xC3\x84NDER ", TRasterOrder::Bands},  // UTF-8 capitals
      {"B\xC4NDER", TRasterOrder::Bands},        // Latin-1 capitals
      {"baender", TRasterOrder::Bands},
      {"Zeilen", TRasterOrder::Rows},
      {"\tZEILEN", TRasterOrder::Rows},
      {"Automatisch", TRasterOrder::Auto},
      {"", std::nullopt},
      {"  ", std::nullopt},
  };
  for (const auto& [text, order] : cases) EXPECT_EQ(ParseRasterOrder(text, kOrderKeyName), order) << text;
}

// Each message names the key exactly as it was passed, either the parameter-file key or the
// command-line option, followed by what is allowed. "Bander" without the umlaut is refused, while
// "baender" in the case above is accepted.
TEST(RasterOrderTest, RefusesOtherValuesNamingTheKeyAndTheAllowedValues) {
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[] { ParseRasterOrder("Bander", kOrderKeyName); },
       "Reihenfolge \"Bander\" ist nicht erlaubt; erlaubt sind Bänder, Zeilen, automatisch"},
      {[] { ParseRasterOrder("B\xE4nder x", kOrderKeyName); },
       "Reihenfolge \"B\xE4nder x\" ist nicht erlaubt; erlaubt sind Bänder, Zeilen, automatisch"},
      {[] { ParseLineInterval("viel", kLineIntervalKeyName); },
       "Zeilenabstand \"viel\" ist nicht erlaubt; erlaubt ist ein Abstand in mm von 0.01 bis 10, etwa 0.08 oder 0,1"},
      {[] { ParseLineInterval("0", "--line-interval"); },
       "--line-interval \"0\" ist nicht erlaubt; erlaubt ist ein Abstand in mm von 0.01 bis 10, etwa 0.08 oder 0,1"},
      {[] { ParseLineInterval("-1", "--line-interval"); },
       "--line-interval \"-1\" ist nicht erlaubt; erlaubt ist ein Abstand in mm von 0.01 bis 10, etwa 0.08 oder 0,1"},
      {[] { ParseBridgeLength("-0.25", kBridgeKeyName); },
       "Bruecke bis \"-0.25\" ist nicht erlaubt; erlaubt ist eine Länge in mm ab 0, etwa 0, 3 oder 2.5"},
      {[] { ParseBridgeLength("101", "--bridge"); }, "--bridge \"101\" ist nicht erlaubt; erlaubt ist eine Länge in mm von 0 bis 100"},
      {[] { ParseLineInterval("10.5", "--line-interval"); },
       "--line-interval \"10.5\" ist nicht erlaubt; erlaubt ist ein Abstand in mm von 0.01 bis 10, etwa 0.08 oder "
       "0,1"},
  };
  // When a lambda returns instead of throwing, ADD_FAILURE records that case and the loop moves on
  // to the next one.
  for (const auto& [parse, message] : cases) {
    try {
      parse();
      ADD_FAILURE() << "accepted: " << message;
    } catch (const EControllerValueError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
  // A comma works as the decimal mark and surrounding spaces are dropped, so " 0,08 " gives 0.08.
  // Empty text means the value is unset and gives nullopt.
  EXPECT_EQ(ParseLineInterval(" 0,08 ", kLineIntervalKeyName), 0.08);
  EXPECT_EQ(ParseLineInterval("", kLineIntervalKeyName), std::nullopt);
  EXPECT_EQ(ParseBridgeLength(" 0,25 ", kBridgeKeyName), 0.25);
  // A bridge length of 0 is accepted, unlike a line interval of 0, which is refused above.
  EXPECT_EQ(ParseBridgeLength("0", kBridgeKeyName), 0.0);
  EXPECT_EQ(ParseBridgeLength("", kBridgeKeyName), std::nullopt);
}

TEST(RasterOrderTest, ProfilesWorkInBandsUnlessAskedTheClassicProgramNever) {
  TGCodeJob job;
  // "GRBL" shows that the profile name is matched without regard to case.
  for (const char* controller : {"grbl", "marlin", "GRBL"}) {
    job.ControllerText = controller;
    job.OrderText = "";
    EXPECT_EQ(RasterOrderOf(job), TRasterOrder::Bands) << controller;
    job.OrderText = "Zeilen";
    EXPECT_EQ(RasterOrderOf(job), TRasterOrder::Rows) << controller;
  }
  // Both "" and "classic" select the classic program. It works in rows only, so asking for bands
  // or for automatic order throws, and so does any line interval or bridge length.
  for (const char* controller : {"", "classic"}) {
    job.ControllerText = controller;
    job.OrderText = "";
    job.LineIntervalText = "";
    EXPECT_EQ(RasterOrderOf(job), TRasterOrder::Rows);
    job.OrderText = "Zeilen";
    EXPECT_EQ(RasterOrderOf(job), TRasterOrder::Rows);
    job.OrderText = "Baender";
    EXPECT_THROW(RasterOrderOf(job), EControllerValueError);
    job.OrderText = "automatisch";
    EXPECT_THROW(RasterOrderOf(job), EControllerValueError);
    job.OrderText = "";
    job.LineIntervalText = "0.1";
    EXPECT_THROW(LineIntervalOf(job), EControllerValueError);
    job.LineIntervalText = "";
    job.BridgeText = "0.25";
    EXPECT_THROW(BridgeLengthOf(job), EControllerValueError);
    job.BridgeText = "";
  }
}

// The worked example's picture widened to 6 x 4 cells of 0.5 mm, at a line
// interval of 1 mm: 3 x 2 cells, each copper where half or more of its four
// is (1 copper cell of the picture lost, 5 free ones gained).
TEST(LineIntervalJobTest, TheProgramWorksTheResampledPictureAndTheCheckSaysWhatChanged) {
  testing_support::TTempFolder folder;
  TGCodeJob job = testing_support::WorkedExampleJob(folder.File("out.gcode"));
  // The picture is 6 x 4 cells of 0.5 mm, and each 2 x 2 block becomes one 1 mm cell. The first
  // block holds 3 copper cells, so it is copper and 1 of its cells is gained. The third block of
  // the top row holds 2, so it is copper and gains 2. The last block of the bottom row holds only
  // 1, so that copper cell is lost. In total 1 cell is lost and 1 + 2 + 2 = 5 are gained.
  const testing_support::TRows rows = {"##....", "#...##", "......", "..##.#"};
  auto classes = std::make_shared<const TClassedPicture>(testing_support::ClassesOf(rows));
  job.Picture = TJobPicture::Classed(classes, 128);
  job.Width = 6;
  job.Height = 4;
  job.ControllerText = "grbl";
  job.LaserPowerText = "255";
  job.LineIntervalText = "1";

  // At 1 mm the job halves to 3 x 2 cells with a pitch of 1. IntervalChange carries the same
  // counts that ResampleToInterval gives directly.
  const TGCodeJob atInterval = AtLineInterval(job);
  EXPECT_EQ(atInterval.Width, 3);
  EXPECT_EQ(atInterval.Height, 2);
  EXPECT_EQ(atInterval.PitchX, 1);
  EXPECT_EQ(atInterval.PitchY, 1);
  EXPECT_EQ(testing_support::RowsOf(*atInterval.Picture.ClassesAt(128)), (testing_support::TRows{"#.#", ".#."}));
  const TIntervalPicture resampled = ResampleToInterval(*classes, 0.5, 0.5, 1);
  ASSERT_TRUE(atInterval.IntervalChange);
  EXPECT_EQ(resampled.CopperLost, 1);
  EXPECT_EQ(resampled.CopperGained, 5);
  EXPECT_EQ(atInterval.IntervalChange->CopperLost, resampled.CopperLost);
  EXPECT_EQ(atInterval.IntervalChange->CopperGained, resampled.CopperGained);
  // Once resampled, the job needs no further resampling.
  EXPECT_FALSE(NeedsLineInterval(atInterval));

  // The job as asked and as resampled write the same program, which checks out.
  Generate(job, nullptr, nullptr);
  const std::string asked = testing_support::ReadFileBytes(job.OutputFileName);
  // The second Generate overwrites the same file. Equal bytes show that the job as asked is
  // written from its resampled picture.
  Generate(atInterval, nullptr, nullptr);
  EXPECT_EQ(testing_support::ReadFileBytes(job.OutputFileName), asked);
  // The target is built from the job as asked, and the report says it was checked against 1 mm
  // cells.
  const TVerifyTarget target = VerifyTargetOf(job);
  const TVerifyReport report = VerifyGCodeFile(job.OutputFileName, target, {});
  EXPECT_TRUE(report.Passed());
  const std::string text = VerifyReportText(report, target);
  // The report's first line is skipped. The rest names 1 + 5 = 6 differing cells, split into lost
  // copper and newly worked free cells.
  EXPECT_EQ(text.substr(text.find('\n') + 1),
            "Zeilenabstand 1 mm: geprüft gegen das Bild in Zellen von 1 mm; von den Zellen des Bildes selbst weichen " +
                std::to_string(resampled.CopperLost + resampled.CopperGained) + " ab: " +
                std::to_string(resampled.CopperLost) + " Kupferzellen bleiben frei, " +
                std::to_string(resampled.CopperGained) + " freie Zellen werden bearbeitet\n");
}

}  // namespace
}  // namespace leiterbahn

// The figures taken while a program is written are the ones its written
// bytes give when they are read again: for every profile, path option and
// tool mode, and for tool commands that are not single plain lines.
#include "program_measure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/worked_example.h"
#include "text_file.h"

namespace leiterbahn {
namespace {

using testing_support::TTempFolder;

TBitmap24 Checkerboard(std::int32_t width, std::int32_t height) {
  TBitmap24 picture(width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      picture.SetPixel(x, y, (x + y) % 2 == 0 ? TPixel::Black() : TPixel::White());
  return picture;
}

TBitmap24 Bars(std::int32_t width, std::int32_t height) {
  TBitmap24 picture(width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      picture.SetPixel(x, y, (x / 7 + y / 3) % 3 == 0 ? TPixel::Black() : TPixel::White());
  return picture;
}

struct TMeasureCase {
  const char* Name;
  const char* Controller;
  bool Bidirectional = false, Trim = false;
  const char* RapidGap = "";
  const char* Overscan = "";
  int ToolMode = kToolModeLaser;
  const char* LaserOn = "M3 S255";
  const char* LaserOff = "M5";
};

std::vector<TMeasureCase> Cases() {
  return {
      {"classic", "classic"},
      {"classic, Z feed", "classic", false, false, "", "", kToolModeZFeed},
      {"classic, every path option", "classic", true, true, "1", "0.5"},
      {"grbl", "grbl"},
      {"grbl, both ways, trimmed, rapid gaps", "grbl", true, true, "0.6"},
      {"grbl, overscan", "grbl", true, false, "", "0.75"},
      {"grbl, Z feed", "grbl", false, false, "", "", kToolModeZFeed},
      {"marlin, both ways, rapid gaps", "marlin", true, false, "0.6"},
      // A command that moves: every line of a form is matched against it anew.
      {"classic, commands with axis words", "classic", false, false, "", "", kToolModeLaser, "G01 X12 F600", "M5"},
      // A command over two lines is written as plain text.
      {"classic, a command of two lines", "classic", false, false, "", "", kToolModeLaser, "M3 S255\nM3 S200"},
      // The replay refuses the program at the first copper run.
      {"classic, a command the replay refuses", "classic", false, false, "", "", kToolModeLaser, "G91"},
  };
}

class ProgramMeasureTest : public testing::Test {
 protected:
  TGCodeJob JobFor(const TMeasureCase& c, const TBitmap24& picture) {
    TGCodeJob job = testing_support::WorkedExampleJob(folder_.File("out.gcode"));
    job.Picture = picture;
    job.Width = picture.Width();
    job.Height = picture.Height();
    job.PitchX = job.PitchY = 0.0635;  // 400 dpi: the moves' lengths carry rounding
    job.ControllerText = c.Controller;
    job.LaserPowerText = "255";
    job.BidirectionalText = c.Bidirectional ? "ja" : "";
    job.TrimText = c.Trim ? "ja" : "";
    job.RapidGapText = c.RapidGap;
    job.OverscanText = c.Overscan;
    job.ToolMode = c.ToolMode;
    job.LaserOnText = c.LaserOn;
    job.LaserOffText = c.LaserOff;
    return job;
  }

  static TEstimateSettings SettingsFor(const TGCodeJob& job) {
    TEstimateSettings settings;
    settings.TimeWithoutForcedStops = false;
    if (job.ToolMode == kToolModeZFeed) settings.Replay.ZWorkHeight = 0.05;
    return settings;
  }

  // Writes the program as the converter does, with the measure following.
  TMeasuredProgram WriteFollowed(const TGCodeJob& job) {
    TProgramMeasure measure(ToolSwitchesOf(job), SettingsFor(job));
    Generate(
        job,
        [&] {
          return TTextFileWriter(TOpenFile::ForWriting(job.OutputFileName),
                                 {.BufferSize = 64 * 1024, .Observer = nullptr, .Follower = &measure});
        },
        nullptr, nullptr);
    return measure.Finish();
  }

  TTempFolder folder_;
};

TEST_F(ProgramMeasureTest, GivesWhatTheWrittenProgramGivesWhenRead) {
  for (const TBitmap24& picture : {Checkerboard(23, 9), Bars(40, 12)}) {
    for (const TMeasureCase& c : Cases()) {
      SCOPED_TRACE(c.Name);
      const TGCodeJob job = JobFor(c, picture);
      const TMeasuredProgram followed = WriteFollowed(job);

      const TGCodeSummary read = MeasureGCodeFile(job.OutputFileName, ToolSwitchesOf(job));
      EXPECT_EQ(followed.Summary.Lines, read.Lines);
      EXPECT_EQ(followed.Summary.Bytes, read.Bytes);
      EXPECT_EQ(followed.Summary.WorkMm, read.WorkMm);  // equal, not near: the same values in the same order
      EXPECT_EQ(followed.Summary.TravelMm, read.TravelMm);
      EXPECT_EQ(followed.Summary.Seconds, read.Seconds);
      if (std::string(c.LaserOn).find('\n') == std::string::npos) {
        EXPECT_GT(read.WorkMm, 0);
      }
      EXPECT_EQ(!followed.Estimate.has_value(), std::string(c.LaserOn) == "G91");

      try {
        const TProgramEstimate estimate = EstimateGCodeFile(job.OutputFileName, SettingsFor(job));
        ASSERT_TRUE(followed.Estimate.has_value()) << followed.EstimateRefusal;
        EXPECT_EQ(followed.Estimate->Time.Seconds, estimate.Time.Seconds);
        EXPECT_EQ(followed.Estimate->Time.AccelerationSeconds, estimate.Time.AccelerationSeconds);
        EXPECT_EQ(followed.Estimate->Time.Blocks, estimate.Time.Blocks);
        EXPECT_EQ(followed.Estimate->Time.ForcedStops, estimate.Time.ForcedStops);
        EXPECT_EQ(followed.Estimate->FeedOnlySeconds, estimate.FeedOnlySeconds);
        EXPECT_EQ(followed.Estimate->Counts.Lines, estimate.Counts.Lines);
        EXPECT_EQ(followed.Estimate->Counts.WorkedMoves, estimate.Counts.WorkedMoves);
        EXPECT_FALSE(estimate.WithoutForcedStopsSeconds.has_value());
      } catch (const EReplayError& refusal) {
        EXPECT_FALSE(followed.Estimate.has_value());
        EXPECT_EQ(followed.EstimateRefusal, refusal.what());
      }
    }
  }
}

}  // namespace
}  // namespace leiterbahn

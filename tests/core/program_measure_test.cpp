// The figures taken while a program is written are the ones its written
// bytes give when they are read again: for every profile, path option and
// tool mode, for tool commands that are not single plain lines, and for
// lines of forms handed over by hand.
#include "machine/program_measure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "raster/following_run.h"
#include "raster/program_output.h"
#include "io/number_text.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"
#include "io/text_file.h"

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
  const char* Isolation = "";  // rings in place of the raster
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
      // The replay refuses the program at the first copper run.
      {"classic, a command the replay refuses", "classic", false, false, "", "", kToolModeLaser, "G91"},
      {"classic, 2 rings", "classic", false, false, "", "", kToolModeLaser, "M3 S255", "M5", "2"},
      {"grbl, 2 rings", "grbl", false, false, "", "", kToolModeLaser, "M3 S255", "M5", "2"},
      {"marlin, Z feed, 1 ring", "marlin", false, false, "", "", kToolModeZFeed, "M3 S255", "M5", "1"},
  };
}

// Each case followed as it is written, and followed by a run alongside.
std::vector<std::pair<TMeasureCase, bool>> CasesFollowedBothWays() {
  std::vector<std::pair<TMeasureCase, bool>> cases;
  for (const TMeasureCase& c : Cases())
    for (const bool alongside : {false, true}) cases.emplace_back(c, alongside);
  return cases;
}

// The figures measured while a program was written equal those of its text
// read back: equal, not near, as the same values come in the same order.
void ExpectSummaryAsRead(const TMeasuredProgram& measured, const TGCodeSummary& read) {
  EXPECT_EQ(measured.Summary.Lines, read.Lines);
  EXPECT_EQ(measured.Summary.Bytes, read.Bytes);
  EXPECT_EQ(measured.Summary.WorkMm, read.WorkMm);
  EXPECT_EQ(measured.Summary.TravelMm, read.TravelMm);
  EXPECT_EQ(measured.Summary.Seconds, read.Seconds);
}

void ExpectEstimateAsRead(const TMeasuredProgram& measured, const TProgramEstimate& read) {
  ASSERT_TRUE(measured.Estimate.has_value()) << measured.EstimateRefusal;
  EXPECT_EQ(measured.Estimate->Time.Seconds, read.Time.Seconds);
  EXPECT_EQ(measured.Estimate->Time.AccelerationSeconds, read.Time.AccelerationSeconds);
  EXPECT_EQ(measured.Estimate->Time.CruiseSeconds, read.Time.CruiseSeconds);
  EXPECT_EQ(measured.Estimate->Time.Blocks, read.Time.Blocks);
  EXPECT_EQ(measured.Estimate->Time.ForcedStops, read.Time.ForcedStops);
  EXPECT_EQ(measured.Estimate->FeedOnlySeconds, read.FeedOnlySeconds);
  EXPECT_EQ(measured.Estimate->Counts.Lines, read.Counts.Lines);
  EXPECT_EQ(measured.Estimate->Counts.WorkedMoves, read.Counts.WorkedMoves);
  EXPECT_EQ(measured.Estimate->Counts.TravelMoves, read.Counts.TravelMoves);
  EXPECT_EQ(measured.Estimate->Counts.Synchronizations, read.Counts.Synchronizations);
}

// Writes the program into a file and hands every write to a follower too.
class TFollowingFileOutput final : public TProgramOutput {
 public:
  TFollowingFileOutput(const std::string& path, TLineFollower& follower)
      : file_(TTextFileWriter(TOpenFile::ForWriting(path), {.BufferSize = 64 * 1024})), follower_(follower) {}
  void Write(std::string_view bytes) override {
    follower_.Write(bytes);
    file_.Write(bytes);
  }
  void WriteFormLine(const TLineForm& form, std::string_view line, double x, double y) override {
    follower_.WriteFormLine(form, line, x, y);
    file_.WriteFormLine(form, line, x, y);
  }
  void Close() override { file_.Close(); }

 private:
  TFileOutput file_;
  TFollowerOutput follower_;
};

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
    job.IsolationText = c.Isolation;
    job.AcceptNarrowGaps = true;
    return job;
  }

  static TEstimateSettings SettingsFor(const TGCodeJob& job) {
    TEstimateSettings settings;
    settings.TimeWithoutForcedStops = false;
    settings.Replay = BurnRuleOf(job);
    return settings;
  }

  // Writes the program with the measure following the writes, or, as the
  // converter does, following a second run alongside that writes nothing.
  TMeasuredProgram WriteFollowed(const TGCodeJob& job, bool alongside) {
    TProgramMeasure measure(ToolSwitchesOf(job), SettingsFor(job));
    const TProgramPlan plan = PlanProgram(job);
    const TWrittenProgram written = WriteProgram(
        plan,
        [&] {
          return alongside ? std::unique_ptr<TProgramOutput>(std::make_unique<TFileOutput>(
                                 TTextFileWriter(TOpenFile::ForWriting(job.OutputFileName), {.BufferSize = 64 * 1024})))
                           : std::make_unique<TFollowingFileOutput>(job.OutputFileName, measure);
        },
        nullptr, alongside ? TProgramFollowing{&measure, nullptr} : TProgramFollowing{});
    if (written.FollowingError) std::rethrow_exception(written.FollowingError);
    return measure.Finish();
  }

  TTempFolder folder_;
};

TEST_F(ProgramMeasureTest, GivesWhatTheWrittenProgramGivesWhenRead) {
  for (const TBitmap24& picture : {Checkerboard(23, 9), Bars(40, 12)}) {
    for (const auto& [c, alongside] : CasesFollowedBothWays()) {
      SCOPED_TRACE(std::string(c.Name) + (alongside ? ", followed alongside" : ""));
      const TGCodeJob job = JobFor(c, picture);
      const TMeasuredProgram followed = WriteFollowed(job, alongside);

      const TGCodeSummary read = MeasureGCodeFile(job.OutputFileName, ToolSwitchesOf(job));
      ExpectSummaryAsRead(followed, read);
      if (std::string(c.LaserOn).find('\n') == std::string::npos) {
        EXPECT_GT(read.WorkMm, 0);
      }
      EXPECT_EQ(!followed.Estimate.has_value(), std::string(c.LaserOn) == "G91");

      try {
        const TProgramEstimate estimate = EstimateGCodeFile(job.OutputFileName, SettingsFor(job));
        ExpectEstimateAsRead(followed, estimate);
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

namespace leiterbahn {
namespace {

// Follows a program by hand: Text and form lines, keeping the whole text to
// read it back.
class THandFollowed {
 public:
  THandFollowed() : measure_(Switches(), Settings()) {}

  void Text(const std::string& text) {
    measure_.Text(text);
    program_ += text;
  }
  void Form(std::uint32_t id, TLineFormShape shape, const std::string& line, double x = 0, double y = 0) {
    measure_.FormLine({id, shape}, line, x, y);
    program_ += line;
  }

  static TToolSwitches Switches() { return {{"M3 S255"}, {"M5"}}; }
  static TEstimateSettings Settings() {
    TEstimateSettings settings;
    settings.TimeWithoutForcedStops = false;
    return settings;
  }

  // The figures of everything followed equal those of the text read back.
  void ExpectFiguresOfTheTextReadBack() {
    const TMeasuredProgram measured = measure_.Finish();
    ExpectSummaryAsRead(measured, MeasureGCodeText(program_, Switches()));
    ExpectEstimateAsRead(measured, EstimateGCode(program_, Settings()));
  }

  TProgramMeasure measure_;
  std::string program_;
};

// The same lines from the same place at another height, where one of them
// moves in Y: what they add depends on the height they start from.
TEST(ProgramMeasure, LinesOfFormsAtAnotherHeightGiveWhatTheirTextGives) {
  THandFollowed followed;
  const TLineFormShape fixed{}, variableX{.VariableX = true}, variableY{.VariableY = true};
  followed.Text("G21\r\nG90\r\nG01 X0 Y0 F1200\r\n");
  for (const char* start : {"G00 X0 Y0 F3000\r\n", "G00 X0 Y1 F3000\r\n"}) {
    followed.Text(start);
    followed.Form(1, fixed, "M3 S255\r\n");
    followed.Form(2, variableX, "G01 X5.00 F1200\r\n", 5);
    followed.Form(3, variableY, "G01 Y7.00 F1200\r\n", 0, 7);
    followed.Form(2, variableX, "G01 X9.00 F1200\r\n", 9);
    followed.Form(4, fixed, "M5\r\n");
  }
  followed.ExpectFiguresOfTheTextReadBack();
}

// Four picture lines from the same place, each like the one before but for
// a few tracks: lines of the same forms with other values in between.
TEST(ProgramMeasure, LinesOfFormsThatPartFromTheLineBeforeGiveWhatTheirTextGives) {
  THandFollowed followed;
  const TLineFormShape fixed{}, variableX{.VariableX = true};
  followed.Text("G21\r\nG90\r\n");
  const std::vector<std::vector<double>> pictureLines = {
      {5, 9, 12, 15, 18}, {5, 6, 7, 9, 12, 15, 18}, {5, 6, 7, 9, 12, 15, 18.5}, {5, 9, 12, 15, 18}};
  int row = 0;
  for (const std::vector<double>& ends : pictureLines) {
    followed.Text("G00 X0 Y" + std::to_string(++row) + " F3000\r\n");
    followed.Form(1, fixed, "M3 S255\r\n");
    for (std::size_t i = 0; i < ends.size(); ++i) {
      followed.Form(2, variableX, "G01 X" + FormatFixed(ends[i], 2, '.') + " F1200\r\n", ends[i]);
      if (i % 2 == 0) followed.Form(3, fixed, "M5\r\n");
      else followed.Form(1, fixed, "M3 S255\r\n");
    }
  }
  followed.Text("M18\r\n");
  followed.ExpectFiguresOfTheTextReadBack();
}

}  // namespace
}  // namespace leiterbahn

// The figures taken while a program is written are the ones its written
// bytes give when they are read again: for every profile, path option and
// tool mode, for tool commands that are not single plain lines, and where
// repeated picture lines are added again instead of being worked anew.
#include "machine/program_measure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "raster/following_run.h"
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

  // Writes the program with the measure following the writes, or, as the
  // converter does, following a second run alongside that writes nothing.
  TMeasuredProgram WriteFollowed(const TGCodeJob& job, bool alongside, std::uint64_t* repeatedLines = nullptr) {
    TProgramMeasure measure(ToolSwitchesOf(job), SettingsFor(job));
    std::optional<TFollowingRun> following;
    if (alongside) following.emplace(job, measure);
    Generate(
        job,
        [&] {
          return TTextFileWriter(TOpenFile::ForWriting(job.OutputFileName),
                                 {.BufferSize = 64 * 1024, .Observer = nullptr, .Follower = alongside ? nullptr : &measure});
        },
        nullptr, nullptr);
    if (following) following->Finish();
    TMeasuredProgram measured = measure.Finish();
    if (repeatedLines != nullptr) *repeatedLines = measure.RepeatedLines();
    return measured;
  }

  TTempFolder folder_;
};

TEST_F(ProgramMeasureTest, GivesWhatTheWrittenProgramGivesWhenRead) {
  for (const TBitmap24& picture : {Checkerboard(23, 9), Bars(40, 12)}) {
    for (const auto& [c, alongside] : CasesFollowedBothWays()) {
      SCOPED_TRACE(std::string(c.Name) + (alongside ? ", followed alongside" : ""));
      const TGCodeJob job = JobFor(c, picture);
      std::uint64_t repeatedLines = 0;
      const TMeasuredProgram followed = WriteFollowed(job, alongside, &repeatedLines);
      // A classic laser raster stops at every switch of the laser, and these
      // pictures repeat their lines: some are added again.
      if (std::string(c.Name) == "classic") {
        EXPECT_GT(repeatedLines, 0u);
      }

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

// A picture whose lines seldom repeat, so that the measure pauses its
// stretches, with a line now and then that repeats the one before: those
// come from the run alongside in one call, and their stretches are kept
// while the others are paused. The figures stay those of the written file.
TEST_F(ProgramMeasureTest, RepeatsAmongLinesThatDoNotRepeatGiveWhatTheWrittenProgramGives) {
  constexpr std::int32_t kWidth = 301, kHeight = 1000;
  TBitmap24 picture(kWidth, kHeight);
  std::mt19937 random(15);
  for (std::int32_t y = 0; y < kHeight; ++y) {
    const bool repeat = y % 6 >= 4;  // a line, then twice the same again
    for (std::int32_t x = 0; x < kWidth; ++x) {
      // The last column is white, so that every line begins after the same class.
      const bool black = x + 1 < kWidth && (repeat ? picture.Pixel(x, y - 1) == TPixel::Black() : random() % 3 == 0);
      picture.SetPixel(x, y, black ? TPixel::Black() : TPixel::White());
    }
  }
  const TGCodeJob job = JobFor(Cases().front(), picture);
  const TGCodeSummary read = [&] {
    WriteFollowed(job, false);
    return MeasureGCodeFile(job.OutputFileName, ToolSwitchesOf(job));
  }();
  const TProgramEstimate estimate = EstimateGCodeFile(job.OutputFileName, SettingsFor(job));
  EXPECT_GT(read.Lines, 3 * 65536u);  // long enough for the stretches to be paused
  for (const bool alongside : {false, true}) {
    SCOPED_TRACE(alongside ? "followed alongside" : "following the writes");
    std::uint64_t repeatedLines = 0;
    const TMeasuredProgram followed = WriteFollowed(job, alongside, &repeatedLines);
    // The third of each three like lines is added again, paused or not: a
    // sixth of the lines, where stretches kept only outside the pauses give
    // less than an eighth.
    EXPECT_GT(repeatedLines, read.Lines / 8);
    ExpectSummaryAsRead(followed, read);
    ExpectEstimateAsRead(followed, estimate);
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
  // Form lines handed over in one call; their texts must outlive it.
  void Forms(const std::vector<TFormLineCall>& calls) {
    measure_.FormLines(calls, true);
    for (const TFormLineCall& call : calls) program_ += call.Line;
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
// moves in Y: what they add depends on the height they start from, so they
// must not be added again from the first time.
TEST(ProgramMeasure, LinesThatChangeTheHeightAreWorkedAnew) {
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
  EXPECT_EQ(followed.measure_.RepeatedLines(), 0u);
}

// Four picture lines from the same place. The second has two tracks more
// than the first, then rests again where the first rested; the third is
// the second but for its last track, which the second took over from the
// first; the fourth is the first again. Up to the
// last rest before they part, the lines are added again from the line
// followed; from the parting to where the machine rests as it did there,
// they must be worked with their own text, and from there on they are
// followed again. The lines come one by one, and each picture line's in one
// call.
TEST(ProgramMeasure, LinesThatPartFromAnEarlierStretchAreWorkedUntilTheyRestAlikeAgain) {
  for (const bool inOneCall : {false, true}) {
    SCOPED_TRACE(inOneCall ? "in one call" : "one by one");
    THandFollowed followed;
    const TLineFormShape fixed{}, variableX{.VariableX = true};
    followed.Text("G21\r\nG90\r\n");
    const std::vector<std::vector<double>> pictureLines = {
        {5, 9, 12, 15, 18}, {5, 6, 7, 9, 12, 15, 18}, {5, 6, 7, 9, 12, 15, 18.5}, {5, 9, 12, 15, 18}};
    int row = 0;
    for (const std::vector<double>& ends : pictureLines) {
      followed.Text("G00 X0 Y" + std::to_string(++row) + " F3000\r\n");
      std::vector<std::string> texts;
      std::vector<TFormLineCall> calls = {{{1, fixed}, "M3 S255\r\n"}};
      for (std::size_t i = 0; i < ends.size(); ++i) texts.push_back("G01 X" + FormatFixed(ends[i], 2, '.') + " F1200\r\n");
      for (std::size_t i = 0; i < ends.size(); ++i) {
        calls.push_back({{2, variableX}, texts[i], ends[i]});
        calls.push_back(i % 2 == 0 ? TFormLineCall{{3, fixed}, "M5\r\n"} : TFormLineCall{{1, fixed}, "M3 S255\r\n"});
      }
      if (inOneCall) {
        followed.Forms(calls);
      } else {
        for (const TFormLineCall& call : calls)
          followed.Form(call.Form.Id, call.Form.Shape, std::string(call.Line), call.X, call.Y);
      }
    }
    followed.Text("M18\r\n");
    followed.ExpectFiguresOfTheTextReadBack();
    // Of the second line's lines after its first rest, the first track and
    // the last three; of the third's, all but the last track; the fourth whole.
    EXPECT_EQ(followed.measure_.RepeatedLines(), 8u + 12u + 10u);
  }
}

// Picture lines that never come again make the measure stop keeping
// stretches for a while; lines that do come again are then added again once
// it tries stretches anew. The figures stay those of the program read back.
TEST(ProgramMeasure, PausesStretchesThatDoNotComeAgainAndTriesThemAgainLater) {
  THandFollowed followed;
  const TLineFormShape fixed{}, variableX{.VariableX = true};
  followed.Text("G21\r\nG90\r\n");
  auto pictureLine = [&](int row, double end) {
    followed.Text("G00 X0 Y" + std::to_string(row) + " F3000\r\n");
    for (int segment = 1; segment <= 10; ++segment) {
      followed.Form(1, fixed, "M3 S255\r\n");
      const double x = segment * end;
      followed.Form(2, variableX, "G01 X" + FormatFixed(x, 2, '.') + " F1200\r\n", std::stod(FormatFixed(x, 2, '.')));
      followed.Form(3, fixed, "M5\r\n");
    }
  };
  constexpr int kLinesPerRow = 30;
  int row = 0;
  for (; row < 80000 / kLinesPerRow; ++row) pictureLine(row, 1 + row * 0.01);  // each its own
  const int repeatingRows = 330000 / kLinesPerRow;
  for (int i = 0; i < repeatingRows; ++i, ++row) pictureLine(row, 2);
  followed.Text("M18\r\n");
  followed.ExpectFiguresOfTheTextReadBack();
  // The first of the repeating lines are measured one by one, the rest added again.
  EXPECT_GT(followed.measure_.RepeatedLines(), 0u);
  EXPECT_LT(followed.measure_.RepeatedLines(), static_cast<std::uint64_t>(repeatingRows * kLinesPerRow - 200000));
}

}  // namespace
}  // namespace leiterbahn

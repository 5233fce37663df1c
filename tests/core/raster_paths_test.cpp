// The yardstick of the path raster: replayed with every combination of the
// path options, the classic profile works exactly the cells the classic
// program works, every other profile exactly the picture's copper cells
// upright (placement.h), and none works outside the picture's cells.
#include "raster/raster_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "picture/bmp_reader.h"
#include "machine/cell_frame.h"
#include "machine/gcode_replay.h"
#include "machine/gcode_verify.h"
#include "picture/picture_loader.h"
#include "picture/pixel_class.h"
#include "support/cell_rows.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

using testing_support::TTempFolder;

// A picture from rows of '#' (black) and '.' (white).
TBitmap24 Picture(const std::vector<std::string>& rows) { return testing_support::PictureOf(rows); }

TBitmap24 RandomBoard(std::int32_t width, std::int32_t height, unsigned seed) {
  std::mt19937 random(seed);
  TBitmap24 picture(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    bool copper = random() % 2 == 0;
    for (std::int32_t x = 0; x < width; ++x) {
      if (random() % 6 == 0) copper = !copper;
      picture.SetPixel(x, y, copper ? TPixel::Black() : TPixel::White());
    }
  }
  return picture;
}

// The cells the working moves cover, and whether any working move leaves the
// picture's cells.
class TWorkedCells : public TReplaySink {
 public:
  explicit TWorkedCells(const TCellFrame& frame) : frame_(frame), bits_(frame.Columns, frame.Rows) {}

  void Move(const TReplayMove& move) override {
    if (!move.Working) return;
    if (Outside(move.From) || Outside(move.To)) ++outsideMoves_;
    VisitMoveCells(frame_, move.From, move.To, [this](std::int32_t row, std::int32_t first, std::int32_t last) {
      bits_.SetSpan(row, first, last);
    });
  }

  const TCellBits& Bits() const { return bits_; }
  int OutsideMoves() const { return outsideMoves_; }

 private:
  bool Outside(const TReplayPosition& p) const {
    constexpr double kSlack = 1e-6;
    return p.X < frame_.X0 - kSlack || p.X > frame_.X0 + frame_.Columns * frame_.PitchX + kSlack ||
           p.Y < frame_.Y0 - kSlack || p.Y > frame_.Y0 + (frame_.Rows - 1) * frame_.PitchY + kSlack;
  }

  TCellFrame frame_;
  TCellBits bits_;
  int outsideMoves_ = 0;
};

// "row 3: columns 2 ... 4 differ" for the first difference, or "".
std::string FirstDifference(const TCellBits& expected, const TCellBits& worked) {
  for (std::int32_t row = 0; row < expected.Rows(); ++row) {
    const std::int32_t column = expected.FirstDifference(worked, row, 0);
    if (column < expected.Columns())
      return "row " + std::to_string(row) + ", column " + std::to_string(column) +
             (expected.At(column, row) ? ": classic works it" : ": classic leaves it");
  }
  return "";
}

// The picture's copper cells where a profile works them, by the formula:
// row r at Y = Yo + (Height - 1 - r) * PitchY, column c from X = Xo + c * PitchX.
TCellBits UprightCopper(const TGCodeJob& job, const TCellFrame& frame) {
  TCellBits bits(frame.Columns, frame.Rows);
  const TPixelClassifier classes(std::stoi(job.ThresholdText));
  const TBitmap24& picture = *job.Picture;
  const double xo = std::stod(job.OffsetXText), yo = std::stod(job.OffsetYText);
  for (std::int32_t r = 0; r < job.Height; ++r) {
    for (std::int32_t c = 0; c < job.Width; ++c) {
      const bool inside = r < picture.Height() && c < picture.Width();
      const TPixelClass cls = inside ? classes.At(picture.Row(r), c) : classes.Outside();
      if (cls != TPixelClass::Copper) continue;
      const double x = xo + (c + 0.5) * job.PitchX, y = yo + (job.Height - 1 - r) * job.PitchY;
      bits.Set(static_cast<std::int32_t>(std::floor((x - frame.X0) / frame.PitchX)),
               static_cast<std::int32_t>(std::lround((y - frame.Y0) / frame.PitchY)));
    }
  }
  return bits;
}

struct TPictureCase {
  const char* Name;
  TBitmap24 Picture;
  std::int32_t Width = 0, Height = 0;  // the scan; 0: the picture's own size
  const char* Threshold = "128";
};

std::vector<TPictureCase> PictureCases() {
  return {
      {"blank lines", Picture({"......", ".##.#.", "......", "......", ".#...#", "......"})},
      {"copper at the edges", Picture({"#....#", "#....#", "##..##", "#....#", "######"})},
      {"one-pixel runs", Picture({"#.#.#.#", ".#.#.#.", "#.#.#.#", ".#.#.#."})},
      {"full-copper line", Picture({"......", "######", "######", "......", "#....."})},
      {"one column", Picture({"#", "#", ".", "#"})},
      // A picture turned a quarter: the scan keeps the loaded size, and
      // positions outside the turned picture read white.
      {"quarter-turned", Picture({"#..##...", "##..#.##", ".#######"}), 5, 6},
      {"quarter-turned, narrow", Picture({"##", ".#", "#.", "##", "#."}), 4, 3},
      {"everything copper", Picture({"...", "..."}), 0, 0, "256"},
      {"random board", RandomBoard(40, 25, 3)},
      {"random board, fine gaps", RandomBoard(90, 12, 8)},
  };
}

struct TOptionCase {
  bool Bidirectional, Trim;
  const char* RapidGap;
  const char* Overscan;
};

std::vector<TOptionCase> AllOptionCombinations() {
  std::vector<TOptionCase> cases;
  for (const bool both : {false, true})
    for (const bool trim : {false, true})
      for (const char* gap : {"", "1", "2.5"})
        for (const char* overscan : {"", "0.75"}) cases.push_back({both, trim, gap, overscan});
  return cases;
}

class RasterPathTest : public testing::Test {
 protected:
  TGCodeJob JobFor(const TPictureCase& c) {
    TGCodeJob job = testing_support::WorkedExampleJob(folder_.File("out.gcode"));
    job.Outline = job.PauseAfterOutline = job.Homing = false;  // the classic line 1 then lies at its own Y too
    job.Picture = c.Picture;
    job.Width = c.Width > 0 ? c.Width : c.Picture.Width();
    job.Height = c.Height > 0 ? c.Height : c.Picture.Height();
    job.ThresholdText = c.Threshold;
    job.LaserPowerText = "255";
    return job;
  }

  TWorkedCells Replay(const TGCodeJob& job) {
    Generate(job, nullptr, nullptr);
    TWorkedCells worked(VerifyTargetOf(job).Frame);
    TReplayOptions options;
    options = BurnRuleOf(job);
    ReplayGCodeFile(job.OutputFileName, worked, options);
    return worked;
  }

  TTempFolder folder_;
};

// What a profile's program should work: the classic program's cells for
// the classic profile, the picture's upright for any other.
TCellBits ExpectedCells(const TGCodeJob& job, const TWorkedCells& classic) {
  if (job.ControllerText == "classic") return classic.Bits();
  return UprightCopper(job, VerifyTargetOf(job).Frame);
}

TEST_F(RasterPathTest, EveryProfileAndOptionWorksItsCells) {
  for (const TPictureCase& picture : PictureCases()) {
    const TGCodeJob classicJob = JobFor(picture);
    const TWorkedCells classic = Replay(classicJob);
    for (const char* controller : {"classic", "grbl", "marlin"}) {
      for (const TOptionCase& o : AllOptionCombinations()) {
        TGCodeJob job = classicJob;
        job.ControllerText = controller;
        job.BidirectionalText = o.Bidirectional ? "ja" : "nein";
        job.TrimText = o.Trim ? "ja" : "";
        job.RapidGapText = o.RapidGap;
        job.OverscanText = o.Overscan;
        const TWorkedCells worked = Replay(job);
        SCOPED_TRACE(std::string(picture.Name) + ", " + controller + (o.Bidirectional ? ", both ways" : "") +
                     (o.Trim ? ", trimmed" : "") + ", rapid gap " + o.RapidGap + ", overscan " + o.Overscan);
        EXPECT_EQ(FirstDifference(ExpectedCells(job, classic), worked.Bits()), "");
        EXPECT_EQ(worked.OutsideMoves(), 0);
      }
    }
  }
}

// The demo board at its own scale, each option alone and all together.
TEST_F(RasterPathTest, TheDemoBoardIsWorkedWhereEachProfileLaysIt) {
  const TLoadedBitmap loaded = ReadBmpFile(LEITERBAHN_DEMO_DIR "/PCB-Demo.bmp");
  TScaleInfo scale;
  ComputeScale(loaded, kUnitCm, scale);
  TGCodeJob classicJob = JobFor({"demo", loaded.Picture});
  classicJob.PitchX = scale.PitchX;
  classicJob.PitchY = scale.PitchY;
  const TWorkedCells classic = Replay(classicJob);
  const TOptionCase cases[] = {{true, false, "", ""},   {false, true, "", ""}, {false, false, "3", ""},
                               {false, false, "", "2"}, {true, true, "3", ""}, {true, true, "3", "2"}};
  for (const char* controller : {"classic", "grbl", "marlin"}) {
    for (const TOptionCase& o : cases) {
      TGCodeJob job = classicJob;
      job.ControllerText = controller;
      job.BidirectionalText = o.Bidirectional ? "ja" : "";
      job.TrimText = o.Trim ? "ja" : "";
      job.RapidGapText = o.RapidGap;
      job.OverscanText = o.Overscan;
      const TWorkedCells worked = Replay(job);
      SCOPED_TRACE(std::string(controller) + (o.Bidirectional ? ", both ways" : "") + (o.Trim ? ", trimmed" : "") +
                   ", rapid gap " + o.RapidGap + ", overscan " + o.Overscan);
      EXPECT_EQ(FirstDifference(ExpectedCells(job, classic), worked.Bits()), "");
      EXPECT_EQ(worked.OutsideMoves(), 0);
    }
  }
}

TEST_F(RasterPathTest, ZFeedProgramsOfEveryProfileWorkTheirCells) {
  for (const TPictureCase& picture : PictureCases()) {
    TGCodeJob classicJob = JobFor(picture);
    classicJob.ToolMode = kToolModeZFeed;
    const TWorkedCells classic = Replay(classicJob);
    for (const char* controller : {"grbl", "marlin"}) {
      TGCodeJob job = classicJob;
      job.ControllerText = controller;
      job.TrimText = "ja";  // the path options are for laser programs: a Z-feed raster runs every line whole
      SCOPED_TRACE(std::string(picture.Name) + ", " + controller);
      EXPECT_EQ(FirstDifference(ExpectedCells(job, classic), Replay(job).Bits()), "");
    }
  }
}

}  // namespace
}  // namespace leiterbahn

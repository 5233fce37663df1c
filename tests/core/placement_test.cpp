// Where the board lies: the placement's arithmetic, and every profile's
// program replayed move by move against the picture, each working X-run
// mapped to picture cells by the placement's formula written out here (not
// by the placement or the check), for pictures whose placement shows: copper
// in row 0 and column 0, an asymmetric "F", a quarter-turned picture and
// the demo board, with and without mirror, with each path option set.
#include "job/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "job/controller_profile.h"
#include "machine/gcode_replay.h"
#include "machine/gcode_verify.h"
#include "picture/bmp_reader.h"
#include "picture/flip_rotate.h"
#include "picture/picture_loader.h"
#include "picture/pixel_class.h"
#include "support/cell_rows.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

using testing_support::FirstDifference;
using testing_support::TGrid;
using testing_support::TTempFolder;

// ---- The arithmetic -----------------------------------------------------------

TEST(Placement, LaysTheClassicBoardAsItAlwaysLaidAndAProfileUpright) {
  // 4 x 3 cells of 0.5 mm from X10 Y20.
  const TPlacement classic(TPlacementKind::Classic, false, 10, 20, 0.5, 0.5, 4, 3);
  EXPECT_FALSE(classic.Upright());
  EXPECT_EQ(classic.FirstRow(), 1);
  EXPECT_EQ(classic.FirstColumn(), 1);
  EXPECT_EQ(classic.RowOfLine(0), 1);
  EXPECT_EQ(classic.RowOfLine(2), 3);  // below the picture, white
  EXPECT_DOUBLE_EQ(classic.RowY(0), 19.5);
  EXPECT_DOUBLE_EQ(classic.RowY(1), 20);
  EXPECT_DOUBLE_EQ(classic.CellLeftX(1), 10.5);
  EXPECT_DOUBLE_EQ(classic.CellRightX(1), 11);
  EXPECT_EQ(classic.FrameRows(), 4);
  EXPECT_DOUBLE_EQ(classic.FrameY0(), 19.5);

  const TPlacement upright(TPlacementKind::Upright, false, 10, 20, 0.5, 0.5, 4, 3);
  EXPECT_EQ(upright.FirstRow(), 0);
  EXPECT_EQ(upright.FirstColumn(), 0);
  EXPECT_EQ(upright.RowOfLine(0), 2);  // bottom up
  EXPECT_EQ(upright.RowOfLine(2), 0);
  EXPECT_DOUBLE_EQ(upright.RowY(0), 21);  // the top row at the highest Y
  EXPECT_DOUBLE_EQ(upright.RowY(2), 20);
  EXPECT_DOUBLE_EQ(upright.CellLeftX(0), 10);
  EXPECT_DOUBLE_EQ(upright.CellRightX(3), 12);
  EXPECT_EQ(upright.FrameRows(), 3);
  EXPECT_DOUBLE_EQ(upright.FrameY0(), 20);
  EXPECT_EQ(upright.FrameRowOfRow(0), 2);
  EXPECT_EQ(upright.RowOfFrameRow(-1), 3);  // the margin below the bottom row

  const TPlacement mirrored(TPlacementKind::Upright, true, 10, 20, 0.5, 0.5, 4, 3);
  EXPECT_TRUE(mirrored.MirrorsX());
  EXPECT_DOUBLE_EQ(mirrored.CellLeftX(0), 11.5);
  EXPECT_DOUBLE_EQ(mirrored.CellRightX(0), 12);
  EXPECT_DOUBLE_EQ(mirrored.CellLeftX(3), 10);
  EXPECT_EQ(mirrored.ColumnOfCell(mirrored.CellOfColumn(1)), 1);
  EXPECT_DOUBLE_EQ(mirrored.RowY(0), 21);
}

TEST(Placement, ComesFromTheControllerAndTheMirrorKey) {
  const TTempFolder folder;
  TGCodeJob job = testing_support::WorkedExampleJob(folder.File("out.gcode"));
  EXPECT_FALSE(PlacementOf(job).Upright());
  for (const char* controller : {"grbl", "marlin"}) {  // linuxcnc: a row here once it is a profile
    job.ControllerText = controller;
    job.MirrorText = "";
    EXPECT_TRUE(PlacementOf(job).Upright()) << controller;
    EXPECT_FALSE(PlacementOf(job).MirrorsX());
    job.MirrorText = " JA ";
    EXPECT_TRUE(PlacementOf(job).MirrorsX());
    job.MirrorText = "Nein";
    EXPECT_FALSE(PlacementOf(job).MirrorsX());
  }
  job.MirrorText = "vielleicht";
  try {
    PlacementOf(job);
    ADD_FAILURE() << "no error";
  } catch (const EControllerValueError& error) {
    EXPECT_NE(std::string(error.what()).find("Spiegeln"), std::string::npos) << error.what();
  }
  job.ControllerText = "classic";
  job.MirrorText = "ja";
  try {
    PlacementOf(job);
    ADD_FAILURE() << "no error";
  } catch (const EControllerValueError& error) {
    EXPECT_STREQ(error.what(),
                 "\"Spiegeln: ja\" gilt nur mit einem Steuerungsprofil (\"Steuerung:\"), nicht für das klassische "
                 "Programm");
  }
  EXPECT_THROW(Generate(job, nullptr, nullptr), EControllerValueError);  // before the file is opened
  EXPECT_FALSE(std::filesystem::exists(job.OutputFileName));
}

// ---- Programs replayed --------------------------------------------------------

// A picture from rows of '#' (black) and '.' (white).
TBitmap24 Picture(const std::vector<std::string>& rows) { return testing_support::PictureOf(rows); }

// The letter F, in row 0 and column 0: no turn or mirror of it looks alike.
const std::vector<std::string> kLetterF = {
    "######",
    "#.....",
    "#.....",
    "####..",
    "#.....",
    "#.....",
    "#.....",
};

// Cells as a grid of the picture's columns and rows.

TGrid CopperOf(const TGCodeJob& job) {
  const TPixelClassifier classes(std::stoi(job.ThresholdText));
  const TBitmap24& picture = *job.Picture;
  TGrid grid(static_cast<std::size_t>(job.Height), std::vector<bool>(static_cast<std::size_t>(job.Width)));
  for (std::int32_t r = 0; r < job.Height && r < picture.Height(); ++r)
    for (std::int32_t c = 0; c < job.Width && c < picture.Width(); ++c)
      grid[r][c] = classes.At(picture.Row(r), c) == TPixelClass::Copper;
  return grid;
}

// The cells the working moves cover, by the formula: row r at
// Y = Yo + (Height - 1 - r) * PitchY, column c over X from Xo + c * PitchX
// (mirrored: from Xo + (Width - 1 - c) * PitchX), a move covering the
// cells between the column edges it runs between.
class TUprightCells final : public TReplaySink {
 public:
  TUprightCells(const TGCodeJob& job, bool mirror)
      : job_(job),
        mirror_(mirror),
        xo_(std::stod(job.OffsetXText)),
        yo_(std::stod(job.OffsetYText)),
        grid_(static_cast<std::size_t>(job.Height), std::vector<bool>(static_cast<std::size_t>(job.Width))) {}

  void Move(const TReplayMove& move) override {
    if (!move.Working) return;
    if (move.From.Y != move.To.Y) {
      faults_.push_back("line " + std::to_string(move.LineNumber) + ": a working move across Y");
      return;
    }
    const double row = job_.Height - 1 - (move.From.Y - yo_) / job_.PitchY;
    const double from = (std::min(move.From.X, move.To.X) - xo_) / job_.PitchX;
    const double to = (std::max(move.From.X, move.To.X) - xo_) / job_.PitchX;
    const long r = std::lround(row);
    // The texts carry 0.01 mm: an edge lies within that of its place.
    const double slackRow = 0.006 / job_.PitchY, slackColumn = 0.006 / job_.PitchX;
    if (std::fabs(row - r) > slackRow || std::fabs(from - std::lround(from)) > slackColumn ||
        std::fabs(to - std::lround(to)) > slackColumn || r < 0 || r >= job_.Height || std::lround(from) < 0 ||
        std::lround(to) > job_.Width) {
      faults_.push_back("line " + std::to_string(move.LineNumber) + ": off the cells");
      return;
    }
    for (long cell = std::lround(from); cell < std::lround(to); ++cell) {
      const long c = mirror_ ? job_.Width - 1 - cell : cell;
      grid_[r][c] = true;
    }
  }

  const TGrid& Grid() const { return grid_; }
  const std::vector<std::string>& Faults() const { return faults_; }

 private:
  const TGCodeJob& job_;
  const bool mirror_;
  const double xo_, yo_;
  TGrid grid_;
  std::vector<std::string> faults_;
};

struct TPictureCase {
  const char* Name;
  TBitmap24 Picture;
  std::int32_t Width = 0, Height = 0;  // the scan; 0: the picture's own size
};

std::vector<TPictureCase> PictureCases() {
  return {
      {"copper in row 0 and column 0", Picture({"#######", "#......", "#..##..", "#......"})},
      {"letter F", Picture(kLetterF)},
      {"letter F turned a quarter", RotateBy90(Picture(kLetterF))},
      // The window's scan keeps the size it had before a turn: outside the
      // turned picture it reads white.
      {"letter F in a wider scan", Picture(kLetterF), 9, 5},
  };
}

struct TPathCase {
  const char* Name;
  const char* Bidirectional;
  const char* Trim;
  const char* RapidGap;
  const char* Overscan;
};

constexpr TPathCase kPathCases[] = {
    {"plain", "", "", "", ""},
    {"--bidirectional --trim --rapid-gap 3", "ja", "ja", "3", ""},
    {"--overscan 1", "", "", "", "1"},
};

// The profiles, each as the converter's --controller names it.
constexpr const char* kProfiles[] = {"grbl", "marlin", "linuxcnc"};

class PlacedProgramTest : public testing::Test {
 protected:
  TGCodeJob JobFor(const TBitmap24& picture, std::int32_t width, std::int32_t height, double pitch) {
    TGCodeJob job = testing_support::WorkedExampleJob(folder_.File("out.gcode"));
    job.Outline = job.PauseAfterOutline = false;  // the outline's moves work outside the cells
    job.Picture = picture;
    job.Width = width > 0 ? width : picture.Width();
    job.Height = height > 0 ? height : picture.Height();
    job.PitchX = job.PitchY = pitch;
    job.LaserPowerText = "255";
    job.OrderText = "Zeilen";  // the rows' cells by the formula; band programs: band_raster_test.cpp
    return job;
  }

  // The program's cells against the picture's, and the check's verdict.
  void ExpectUpright(const TGCodeJob& job) {
    Generate(job, nullptr, nullptr);
    TReplayOptions options;
    options = BurnRuleOf(job);
    TUprightCells worked(job, job.MirrorText == "ja");
    ReplayGCodeFile(job.OutputFileName, worked, options);
    EXPECT_EQ(worked.Faults(), std::vector<std::string>{});
    EXPECT_EQ(FirstDifference(CopperOf(job), worked.Grid()), "");
    const TVerifyTarget target = VerifyTargetOf(job);
    const TVerifyReport report = VerifyGCodeFile(job.OutputFileName, target, options);
    EXPECT_TRUE(report.Passed()) << VerifyReportText(report, target);
  }

  void ExpectUprightForEveryProfileAndPath(const TGCodeJob& picture, const std::string& name) {
    for (const char* controller : kProfiles) {
      for (const TPathCase& path : kPathCases) {
        for (const char* mirror : {"", "ja"}) {
          TGCodeJob job = picture;
          job.ControllerText = controller;
          job.BidirectionalText = path.Bidirectional;
          job.TrimText = path.Trim;
          job.RapidGapText = path.RapidGap;
          job.OverscanText = path.Overscan;
          job.MirrorText = mirror;
          SCOPED_TRACE(name + ", " + controller + ", " + path.Name + (*mirror ? ", --mirror" : ""));
          ExpectUpright(job);
        }
      }
    }
  }

  TTempFolder folder_;
};

TEST_F(PlacedProgramTest, EveryProfileWorksThePictureUprightInEveryRowAndColumn) {
  for (const TPictureCase& c : PictureCases())
    ExpectUprightForEveryProfileAndPath(JobFor(c.Picture, c.Width, c.Height, 0.5), c.Name);
}

TEST_F(PlacedProgramTest, TheDemoBoardLiesUpright) {
  const TLoadedBitmap loaded = ReadBmpFile(LEITERBAHN_DEMO_DIR "/PCB-Demo.bmp");
  TScaleInfo scale;
  ComputeScale(loaded, kUnitCm, scale);
  TGCodeJob job = JobFor(loaded.Picture, 0, 0, scale.PitchX);
  job.PitchY = scale.PitchY;
  ExpectUprightForEveryProfileAndPath(job, "demo");
}

TEST_F(PlacedProgramTest, ZFeedProgramsOfTheProfilesLieUprightToo) {
  for (const TPictureCase& c : PictureCases()) {
    for (const char* controller : kProfiles) {
      for (const char* mirror : {"", "ja"}) {
        TGCodeJob job = JobFor(c.Picture, c.Width, c.Height, 0.5);
        job.ToolMode = kToolModeZFeed;
        job.ControllerText = controller;
        job.MirrorText = mirror;
        SCOPED_TRACE(std::string(c.Name) + ", " + controller + (*mirror ? ", --mirror" : ""));
        ExpectUpright(job);
      }
    }
  }
}

// The check follows the mirror: the program of one side is no program of the other.
TEST_F(PlacedProgramTest, TheCheckTellsAMirroredBoardFromAnUprightOne) {
  TGCodeJob job = JobFor(Picture(kLetterF), 0, 0, 0.5);
  job.ControllerText = "grbl";
  Generate(job, nullptr, nullptr);
  job.MirrorText = "ja";
  const TVerifyTarget mirrored = VerifyTargetOf(job);
  const TVerifyReport report = VerifyGCodeFile(job.OutputFileName, mirrored, {});
  EXPECT_FALSE(report.Passed());
  ASSERT_FALSE(report.Deviations.empty());
  // Listed from the picture's top left, which lies at the highest Y and, mirrored, the highest X.
  EXPECT_EQ(report.Deviations[0].Row, 1);
  EXPECT_EQ(report.Deviations[0].FirstColumn, 0);
  // Row 0 ("######") is the same both ways; rows 1 ... 6 each hold their
  // copper at column 0 where the mirror asks for it at column 5.
  const std::string text = VerifyReportText(report, mirrored);
  EXPECT_EQ(text.substr(0, text.find("  Bildzeile 2")),
            "geprüft: 7 Zeilen, 7 Segmente, 12 Abweichungen:\n"
            "  Bildzeile 1 (Y22.50), Spalte 0: erwartet Kupfer, bearbeitet nicht, G-Code-Zeile 27\n"
            "  Bildzeile 1 (Y22.50), Spalte 5: erwartet frei, bearbeitet ja, G-Code-Zeile 26\n");
  EXPECT_EQ(text.find("Hinweis"), std::string::npos);  // the classic program's habits explain nothing here
}

}  // namespace
}  // namespace leiterbahn

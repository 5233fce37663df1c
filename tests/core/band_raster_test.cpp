// The band raster against the plain truth: replayed, a profile's band
// program works exactly the picture's copper cells, the cells the same
// profile's row program works, and nothing outside them, in every tool
// mode, mirrored or not, with every path option and at pitches that want
// two or three decimals; --verify agrees. Its machine time beats the rows.
#include "raster/band_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "io/number_text.h"
#include "job/interval_job.h"
#include "job/job_builder.h"
#include "job/parameter_file.h"
#include "job/raster_order.h"
#include "machine/gcode_replay.h"
#include "machine/gcode_verify.h"
#include "machine/program_estimate.h"
#include "picture/bmp_reader.h"
#include "picture/classed_transforms.h"
#include "picture/line_interval.h"
#include "picture/picture_loader.h"
#include "raster/gcode_generator.h"
#include "support/program_in_memory.h"
#include "support/cell_rows.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

using testing_support::ClassesOf;
using testing_support::TRows;
using testing_support::FirstDifference;
using testing_support::TGrid;
using testing_support::TTempFolder;

// ---- Pictures -----------------------------------------------------------------

TRows Spiral(std::int32_t side) {
  TRows rows(static_cast<std::size_t>(side), std::string(static_cast<std::size_t>(side), '.'));
  auto set = [&](std::int32_t x, std::int32_t y) { rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#'; };
  std::int32_t left = 0, top = 0, right = side - 1, bottom = side - 1;
  while (left <= right && top <= bottom) {
    for (std::int32_t x = left; x <= right; ++x) set(x, top);
    for (std::int32_t y = top; y <= bottom; ++y) set(right, y);
    for (std::int32_t x = left; x <= right; ++x) set(x, bottom);
    for (std::int32_t y = top + 2; y <= bottom; ++y) set(left, y);
    left += 2, top += 2, right -= 2, bottom -= 2;
  }
  return rows;
}

TRows TurnedRows(const TRows& rows) { return testing_support::RowsOf(TurnedQuarter(ClassesOf(rows))); }

struct TPictureCase {
  const char* Name;
  TRows Rows;
  bool Noise = false;  // runs at random, no board's shape: a case for the cells, not for the time
};

std::vector<TPictureCase> PictureCases() {
  const TRows comb = {"##########", "#.#.#.#.#.", "#.#.#.#.#.", "#.#.#.#.#.", "#.#.#.#.#.", "#.#.#.#.#."};
  return {
      {"no copper", {"....", "...."}},
      {"blank lines", {".....", ".###.", ".....", ".....", "..#.."}},
      {"copper at the edges", {"######", "#....#", "#....#", "######"}},
      {"one-pixel runs and columns", {"#.#.#", ".....", "#....", "#...#", "#...#", "#...."}},
      {"a full-copper row", {"......", "######", "......"}},
      {"vertical stripes", {"#.#..#", "#.#..#", "#.#..#", "#.#..#", "#.#..#", "#.#..#"}},
      {"a diagonal", {"#.....", ".#....", "..#...", "...#..", "....#.", ".....#"}},
      {"a slanted bar", {"##....", "##....", ".##...", ".##...", "..##..", "..##..", "...##.", "...###"}},
      {"a comb", comb},
      {"a spiral", Spiral(13)},
      {"a comb turned a quarter", TurnedRows(comb)},
      {"random runs", testing_support::RandomRuns(23, 17, 4, 7), true},
      {"random runs turned a quarter", TurnedRows(testing_support::RandomRuns(17, 23, 3, 11)), true},
  };
}

// Pads in rings of free cells within a pour: each ring forks the pour into
// bands, where rows cross the gaps; with bridges one band crosses them too.
const TRows kRingedPads = {"##########", "#...##...#", "#.#.##.#.#", "#...##...#",
                           "##########", "###.#..###", "##.###.###", "##########"};

TGCodeJob JobOf(const std::string& output, std::shared_ptr<const TClassedPicture> classes, double pitch) {
  TGCodeJob job = testing_support::WorkedExampleJob(output);
  job.Outline = job.PauseAfterOutline = false;  // the outline's moves work outside the cells
  job.Width = classes->Width();
  job.Height = classes->Height();
  job.Picture = TJobPicture::Classed(std::move(classes), 128);
  job.PitchX = job.PitchY = pitch;
  job.LaserPowerText = "255";
  return job;
}

// ---- The plain truth ------------------------------------------------------------


TGrid CopperOf(const TClassedPicture& classes) {
  TGrid grid(static_cast<std::size_t>(classes.Height()), std::vector<bool>(static_cast<std::size_t>(classes.Width())));
  for (std::int32_t r = 0; r < classes.Height(); ++r)
    for (std::int32_t c = 0; c < classes.Width(); ++c) grid[r][c] = classes.Row(r).At(c) == TPixelClass::Copper;
  return grid;
}

// The cells the working moves cover, by the placement's formula: row r at
// Y = Yo + (Height - 1 - r) * PitchY, column c from X = Xo + c * PitchX
// (mirrored: Xo + (Width - 1 - c) * PitchX). A move along X covers the
// cells between the column edges it runs between; a move along Y runs
// through a column's middle and ends a quarter cell inside its first and
// last rows, covering those and the rows between.
class TWorkedGrid final : public TReplaySink {
 public:
  TWorkedGrid(const TGCodeJob& job, bool mirror)
      : width_(job.Width),
        height_(job.Height),
        pitch_(job.PitchX),
        mirror_(mirror),
        xo_(std::stod(job.OffsetXText)),
        yo_(std::stod(job.OffsetYText)),
        grid_(static_cast<std::size_t>(job.Height), std::vector<bool>(static_cast<std::size_t>(job.Width))) {}

  void Move(const TReplayMove& move) override {
    if (!move.Working) return;
    const double x1 = (move.From.X - xo_) / pitch_, x2 = (move.To.X - xo_) / pitch_;
    const double y1 = (move.From.Y - yo_) / pitch_, y2 = (move.To.Y - yo_) / pitch_;
    if (move.From.Y == move.To.Y) Cover(FrameRows(y1, y1, 0), Cells(std::min(x1, x2), std::max(x1, x2), 0), move);
    else if (move.From.X == move.To.X) Cover(FrameRows(std::min(y1, y2), std::max(y1, y2), 0.25), Cells(x1 - 0.5, x1 + 0.5, 0), move);
    else Fault(move, "a working move along neither axis");
  }

  const TGrid& Grid() const { return grid_; }
  const std::vector<std::string>& Faults() const { return faults_; }

 private:
  struct TRange {
    long From = 0, To = -1;  // inclusive
  };

  // The texts carry 0.01 mm (0.001 mm at fine pitches).
  bool Near(double value, double whole) const { return std::fabs(value - whole) <= 0.0051 / pitch_; }

  // Frame rows from lo + inset to hi - inset, each on a row's Y.
  TRange FrameRows(double lo, double hi, double inset) {
    const long first = std::lround(lo + inset), last = std::lround(hi - inset);
    if (!Near(lo + inset, first) || !Near(hi - inset, last)) return {};
    return {first, last};
  }
  // Cells between the column edges lo and hi.
  TRange Cells(double lo, double hi, double) {
    const long first = std::lround(lo), end = std::lround(hi);
    if (!Near(lo, first) || !Near(hi, end)) return {};
    return {first, end - 1};
  }

  void Cover(const TRange& frameRows, const TRange& cells, const TReplayMove& move) {
    if (frameRows.From > frameRows.To || cells.From > cells.To) return Fault(move, "off the cells' places");
    if (frameRows.From < 0 || frameRows.To >= height_ || cells.From < 0 || cells.To >= width_)
      return Fault(move, "outside the picture");
    for (long j = frameRows.From; j <= frameRows.To; ++j)
      for (long cell = cells.From; cell <= cells.To; ++cell)
        grid_[height_ - 1 - j][mirror_ ? width_ - 1 - cell : cell] = true;
  }

  void Fault(const TReplayMove& move, const char* what) {
    faults_.push_back("line " + std::to_string(move.LineNumber) + ": " + what);
  }

  const std::int32_t width_, height_;
  const double pitch_;
  const bool mirror_;
  const double xo_, yo_;
  TGrid grid_;
  std::vector<std::string> faults_;
};

TReplayOptions ReplayOptionsOf(const TGCodeJob& job) {
  TReplayOptions options;
  options = BurnRuleOf(job);
  return options;
}

// ---- Exact cells ----------------------------------------------------------------

std::string ProgramOf(const TGCodeJob& job) { return testing_support::ProgramInMemory(job); }

struct TPathCase {
  const char* Name;
  const char* RapidGap;
  const char* Overscan;
  const char* BothWaysAndTrim;
};

constexpr TPathCase kPathCases[] = {
    {"plain", "", "", ""},
    {"--overscan 1", "", "1", ""},
    {"--rapid-gap 0.5 --overscan 0.2 --bidirectional --trim", "0.5", "0.2", "ja"},
};

constexpr const char* kProfiles[] = {"grbl", "marlin", "linuxcnc"};

class BandRasterTest : public testing::Test {
 protected:
  // The band program's cells against the picture's and against the row
  // program's, and the check's verdict.
  void ExpectExactCells(const TGCodeJob& picture, const std::string& name, const std::string& bridge = "") {
    for (const char* controller : kProfiles) {
      for (const int mode : {kToolModeLaser, kToolModeZFeed}) {
        for (const TPathCase& path : kPathCases) {
          for (const char* mirror : {"", "ja"}) {
            TGCodeJob job = picture;
            job.ControllerText = controller;
            job.ToolMode = mode;
            job.RapidGapText = path.RapidGap;
            job.OverscanText = path.Overscan;
            job.BidirectionalText = job.TrimText = path.BothWaysAndTrim;
            job.MirrorText = mirror;
            job.BridgeText = bridge;
            SCOPED_TRACE(name + ", " + controller + (mode == kToolModeZFeed ? ", Z" : ", laser") + ", " + path.Name +
                         (*mirror ? ", --mirror" : ""));
            job.OrderText = "Bänder";
            const std::string program = ProgramOf(job);
            const TGrid bands = WorkedBy(job, program);
            EXPECT_EQ(FirstDifference(CopperOf(*job.Picture.ClassesAt(128)), bands), "");
            TGCodeJob rows = job;
            rows.OrderText = "Zeilen";
            rows.BridgeText.clear();
            EXPECT_EQ(FirstDifference(WorkedBy(rows, ProgramOf(rows)), bands), "");
            const TVerifyTarget target = VerifyTargetOf(job);
            const TVerifyReport report = VerifyGCode(program, target, ReplayOptionsOf(job));
            EXPECT_TRUE(report.Passed()) << VerifyReportText(report, target);
          }
        }
      }
    }
  }

  static TGrid WorkedBy(const TGCodeJob& job, const std::string& program) {
    TWorkedGrid worked(job, job.MirrorText == "ja");
    ReplayGCode(program, worked, ReplayOptionsOf(job));
    EXPECT_EQ(worked.Faults(), std::vector<std::string>{}) << job.OrderText;
    return worked.Grid();
  }

  TTempFolder folder_;
};

TEST_F(BandRasterTest, EveryProfileWorksExactlyThePicturesCellsInBands) {
  // 0.5 and 0.0847 mm (300 dpi) want two decimals, 0.016 mm three.
  for (const double pitch : {0.5, 0.0847, 0.016}) {
    for (const TPictureCase& c : PictureCases()) {
      const TGCodeJob job =
          JobOf(folder_.File("out.gcode"), std::make_shared<const TClassedPicture>(ClassesOf(c.Rows)), pitch);
      ExpectExactCells(job, std::string(c.Name) + " at " + std::to_string(pitch));
    }
  }
}

// A bridge of one cell and one of three: the gaps are crossed with the
// laser off, every copper cell is worked once and no free cell; in Z-feed
// mode nothing is bridged.
TEST_F(BandRasterTest, BridgedGapsBurnNoFreeCellAndSkipNoCopper) {
  for (const double pitch : {0.5, 0.0847}) {
    for (const int cells : {1, 3}) {
      const std::string bridge = FormatFixed(pitch * cells + 0.001, 3);
      std::vector<TPictureCase> cases = PictureCases();
      cases.push_back({"pads in rings of free cells in a pour", kRingedPads});
      for (const TPictureCase& c : cases) {
        const TGCodeJob job =
            JobOf(folder_.File("out.gcode"), std::make_shared<const TClassedPicture>(ClassesOf(c.Rows)), pitch);
        ExpectExactCells(job, std::string(c.Name) + " at " + std::to_string(pitch) + ", bridge " + bridge, bridge);
      }
    }
  }
}

TEST_F(BandRasterTest, TheDemoBoardInBands) {
  const TLoadedBitmap loaded = ReadBmpFile(LEITERBAHN_DEMO_DIR "/PCB-Demo.bmp");
  TScaleInfo scale;
  ComputeScale(loaded, kUnitCm, scale);
  TGCodeJob job = JobOf(folder_.File("out.gcode"),
                        std::make_shared<const TClassedPicture>(TClassedPicture::Of(loaded.Picture, TPixelClassifier(128))),
                        scale.PitchX);
  job.PitchY = scale.PitchY;
  ExpectExactCells(job, "demo");
}

// ---- Machine time ---------------------------------------------------------------

// The converter's job for a picture: the demo's machine values, every block on.
TGCodeJob DemoValuesJob(const std::string& output, const TBitmap24& picture, const TScaleInfo& scale,
                        const char* controller) {
  TParameterFields fields;
  ReadParameterFile(fields, LEITERBAHN_DEMO_DIR "/Parameter.ini");
  fields.Controller = controller;
  TJobSettings settings;
  settings.OutputFileName = output;
  settings.ToolMode = kToolModeLaser;
  settings.Outline = settings.PauseAfterOutline = settings.Homing = true;
  return BuildJob(fields, settings, TJobPictureSource(TJobPicture(picture), scale));
}

// With acceleration and the firmware's stops at the default machine values
// (500 mm/s², 6000 mm/min, 0.01 mm).
double EstimatedSeconds(const TGCodeJob& job) {
  TEstimateSettings settings;
  if (ParseController(job.ControllerText, kControllerKeyName) == TController::Grbl) {
    settings.DwellUnit = TDwellUnit::Seconds;
    settings.RapidRate = TRapidRate::MaximumRate;
  }
  settings.TimeWithoutForcedStops = false;
  return EstimateGCode(ProgramOf(job), settings).Time.Seconds;
}

std::int64_t CopperCells(const TClassedPicture& classes) {
  std::int64_t cells = 0;
  for (std::int32_t y = 0; y < classes.Height(); ++y)
    for (std::int32_t x = 0; x < classes.Width(); ++x) cells += classes.Row(y).At(x) == TPixelClass::Copper;
  return cells;
}

// The floor no order beats: the copper's length at the laser feed, and the
// blocks around the raster (header, outline, pause), timed on a blank board.
TEST_F(BandRasterTest, OnTheDemoBoardBandsTakeASixthOfTheClassicTimeAndNearlyTheFloor) {
  const TLoadedBitmap loaded = ReadBmpFile(LEITERBAHN_DEMO_DIR "/PCB-Demo.bmp");
  TScaleInfo scale;
  ComputeScale(loaded, kUnitCm, scale);
  const std::string output = folder_.File("out.gcode");
  const double classic = EstimatedSeconds(DemoValuesJob(output, loaded.Picture, scale, "classic"));
  const TGCodeJob grbl = DemoValuesJob(output, loaded.Picture, scale, "grbl");
  const double bands = EstimatedSeconds(grbl);
  TBitmap24 blank(loaded.Picture.Width(), loaded.Picture.Height());
  blank.Fill(TPixel::White());
  const double fixed = EstimatedSeconds(DemoValuesJob(output, blank, scale, "grbl"));
  const double floor = CopperCells(*grbl.Picture.ClassesAt(128)) * grbl.PitchX / std::stod(grbl.LaserSpeedText);
  EXPECT_GE(classic / bands, 6) << classic << " s against " << bands << " s";
  EXPECT_LE(bands, 1.2 * (floor + fixed)) << bands << " s against " << floor << " s + " << fixed << " s";
}

// Bands against today's best rows (both ways, trimmed, G0 over gaps from
// 0.5 mm) on every board-like picture of the table, at 300 dpi and at cells
// of 1 mm: never longer (a picture whose bands are its rows takes the same
// time to the last bit).
TEST_F(BandRasterTest, BandsNeverTakeLongerThanTheBestRows) {
  for (const double pitch : {0.0847, 1.0}) {
    TScaleInfo scale;
    scale.PitchX = scale.PitchY = pitch;
    for (const TPictureCase& c : PictureCases()) {
      if (c.Noise) continue;
      const TClassedPicture classes = ClassesOf(c.Rows);
      TBitmap24 picture(classes.Width(), classes.Height());
      for (std::int32_t y = 0; y < classes.Height(); ++y)
        for (std::int32_t x = 0; x < classes.Width(); ++x)
          picture.SetPixel(x, y, classes.Row(y).At(x) == TPixelClass::Copper ? TPixel::Black() : TPixel::White());
      TGCodeJob job = DemoValuesJob(folder_.File("out.gcode"), picture, scale, "grbl");
      job.OrderText = "Zeilen";
      job.BidirectionalText = job.TrimText = "ja";
      job.RapidGapText = "0.5";
      const double rows = EstimatedSeconds(job);
      job.OrderText = "Bänder";
      EXPECT_LE(EstimatedSeconds(job), rows) << c.Name << " at " << pitch;
    }
  }
}

}  // namespace
}  // namespace leiterbahn

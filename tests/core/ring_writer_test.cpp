// The ring programs, replayed: for every profile and tool mode the rings
// isolate the copper, proven by the check of rings and, independently, by
// a burn drawn on a grid four times finer; copper the beam cannot part is
// refused before anything is written, and accepted it is named by the
// check; grbl's and Marlin's rules hold; one ring costs a fraction of the
// raster of the free area.
#include "raster/ring_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "isolation/copper_regions.h"
#include "isolation/isolation_proof.h"
#include "isolation/isolation_texts.h"
#include "job/controller_profile.h"
#include "job/job_builder.h"
#include "job/parameter_file.h"
#include "isolation/ring_placement.h"
#include "job/placement.h"
#include "machine/backplot.h"
#include "machine/gcode_replay.h"
#include "machine/program_estimate.h"
#include "machine/ring_verify.h"
#include "picture/flip_rotate.h"
#include "picture/invert_bitmap.h"
#include "picture/picture_loader.h"
#include "raster/gcode_generator.h"
#include "support/program_in_memory.h"
#include "support/copper_rects.h"
#include "support/fine_burn.h"
#include "support/firmware_rules.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

using testing_support::BurnOnFineGrid;
using testing_support::GrblFaults;
using testing_support::LinuxCncFaults;
using testing_support::MarlinFaults;
using testing_support::Ordered;
using testing_support::TFineBurn;
using testing_support::TRegionPair;

std::string Program(const TGCodeJob& job) { return testing_support::ProgramInMemory(job); }

// A profile and tool mode, as the converter's options choose them.
struct TForm {
  const char* Name;
  const char* Controller;
  int ToolMode;
  bool Mirror;
};

const TForm kForms[] = {
    {"ClassicLaser", "", kToolModeLaser, false}, {"ClassicZ", "", kToolModeZFeed, false},
    {"GrblLaser", "grbl", kToolModeLaser, false}, {"GrblZ", "grbl", kToolModeZFeed, false},
    {"GrblLaserMirrored", "grbl", kToolModeLaser, true}, {"MarlinLaser", "marlin", kToolModeLaser, false},
    {"MarlinZ", "marlin", kToolModeZFeed, false},    {"LinuxCncLaser", "linuxcnc", kToolModeLaser, false},
};

// The worked example's machine values (offsets 10 / 20, 50 / 100 / 10 mm/s)
// with a power for grbl and Marlin, on a picture of its own.
TGCodeJob RingJob(TBitmap24 picture, double pitchX, double pitchY, const TForm& form) {
  TGCodeJob job = testing_support::WorkedExampleJob("");
  job.LaserOnText = "M3 S255";
  job.ControllerText = form.Controller;
  job.MirrorText = form.Mirror ? "ja" : "";
  job.ToolMode = form.ToolMode;
  job.Width = picture.Width();
  job.Height = picture.Height();
  job.Picture = std::move(picture);
  job.PitchX = pitchX;
  job.PitchY = pitchY;
  return job;
}

TReplayOptions ReplayOptionsOf(const TGCodeJob& job) {
  TReplayOptions options;
  options = BurnRuleOf(job);
  return options;
}

TReplayRun ReplayOf(const std::string& program, const TGCodeJob& job) {
  return [&program, options = ReplayOptionsOf(job)](TReplaySink& sink) { return ReplayGCode(program, sink, options); };
}

// Machine mm back to picture mm by placement.h's own words, not by the
// writer's map: the classic program lays row r at Yo + (r - 1) * PitchY,
// a profile at Yo + (Height - 1 - r) * PitchY, column c over Xo + c * PitchX
// (mirrored: Xo + (Width - 1 - c) * PitchX); a row's Y is its middle.
TPicturePoint PictureMmOf(const TReplayPosition& p, const TGCodeJob& job) {
  const double x = p.X - 10, y = p.Y - 20;  // from the offsets
  const bool upright = !job.ControllerText.empty();
  const double pictureX = job.MirrorText == "ja" ? job.Width * job.PitchX - x : x;
  const double pictureY = upright ? (job.Height - 0.5) * job.PitchY - y : y + 1.5 * job.PitchY;
  return {pictureX, pictureY};
}

class TStripesOnPicture final : public TReplaySink {
 public:
  explicit TStripesOnPicture(const TGCodeJob& job) : job_(job) {}
  void Move(const TReplayMove& move) override {
    if (move.Working) stripes.push_back({PictureMmOf(move.From, job_), PictureMmOf(move.To, job_)});
  }
  std::vector<TStripe> stripes;

 private:
  const TGCodeJob& job_;
};

// ---- Pictures, each with every form --------------------------------------------

using testing_support::PictureOf;
using testing_support::TRect;

struct TPictureCase {
  const char* Name;
  std::int32_t Width, Height;
  std::vector<TRect> Copper;
  std::vector<std::pair<TRegionCell, TRegionCell>> Narrow;  // a cell of each region of a pair closer than the beam
  bool QuarterTurned = false;
};

constexpr double kPitchX = 0.05, kPitchY = 0.04;  // a beam of 0.15 mm: 3 columns, 3.75 rows

const std::vector<TPictureCase> kPictureCases = {
    {"TwoTracksOneCellApart", 40, 40, {{5, 10, 30, 3}, {5, 14, 30, 3}, {5, 26, 30, 3}}, {{{5, 12}, {5, 14}}}},
    {"TrackNarrowerThanTheBeam", 40, 40, {{5, 8, 30, 1}, {15, 20, 6, 6}}, {}},
    {"RingWithCopperInside", 40, 40, {{5, 5, 30, 4}, {5, 31, 30, 4}, {5, 9, 4, 22}, {31, 9, 4, 22}, {17, 17, 6, 6}}, {}},
    {"CopperTouchingThePicturesEdge", 40, 40, {{0, 5, 15, 3}, {25, 0, 3, 40}, {36, 30, 4, 10}}, {}},
    {"SingleCopperPixel", 20, 20, {{10, 10, 1, 1}}, {}},
    {"NoCopper", 20, 20, {}, {}},
    {"PadsQuarterTurned", 40, 30, {{5, 5, 8, 8}, {14, 5, 8, 8}, {5, 18, 8, 8}, {17, 18, 8, 8}}, {{{12, 5}, {14, 5}}}, true},
};

class RingPrograms : public testing::TestWithParam<std::tuple<TPictureCase, TForm>> {};

TEST_P(RingPrograms, IsolateTheCopperOrNameWhatTheBeamCannotPart) {
  const auto& [testCase, form] = GetParam();
  TBitmap24 picture = PictureOf(testCase.Width, testCase.Height, testCase.Copper);
  std::function<TRegionCell(TRegionCell)> turn = [](TRegionCell cell) { return cell; };
  if (testCase.QuarterTurned) {
    picture = RotateBy90(picture);
    turn = [&](TRegionCell cell) { return TRegionCell{cell.Row, testCase.Width - 1 - cell.Column}; };
  }
  TGCodeJob job = RingJob(std::move(picture), kPitchX, kPitchY, form);
  job.IsolationText = "2";
  job.BeamText = "0,15";
  const TCopperRegions regions = TCopperRegions::Of(*job.Picture.ClassesAt(128));
  std::set<TRegionPair> narrow;
  for (const auto& [a, b] : testCase.Narrow)
    narrow.insert(Ordered(regions.RegionAt(turn(a).Column, turn(a).Row), regions.RegionAt(turn(b).Column, turn(b).Row)));

  if (!narrow.empty()) {
    bool opened = false;
    EXPECT_THROW(Generate(job, nullptr, nullptr, [&opened] { opened = true; return std::unique_ptr<TProgramOutput>(); }),
                 ENarrowGapsError);
    EXPECT_FALSE(opened);
    job.AcceptNarrowGaps = true;
  }
  const std::string program = Program(job);

  const TRingCheck check = VerifyRings(ReplayOf(program, job), job);
  EXPECT_EQ(check.Regions, regions.Count());
  EXPECT_EQ(check.Proof.WorkedCopperCount, 0);
  std::set<TRegionPair> joined;
  for (const TJoinedRegions& pair : check.Proof.Joined) joined.insert({pair.First, pair.Second});
  EXPECT_EQ(joined, narrow);
  EXPECT_EQ(check.Passed(), narrow.empty()) << RingCheckText(check, job);
  if (narrow.empty()) {
    EXPECT_NE(RingCheckText(check, job).find(": volle Isolation, keine bearbeitete Kupferzelle\n"), std::string::npos);
  }

  TStripesOnPicture stripes(job);
  ReplayGCode(program, stripes, ReplayOptionsOf(job));
  const TFineBurn burn = BurnOnFineGrid(regions, stripes.stripes, 0.15, {kPitchX, kPitchY});
  EXPECT_EQ(burn.BurnedCopper, 0);
  EXPECT_EQ(burn.Joined, narrow);
  EXPECT_EQ(burn.CopperPieces, regions.Count() - static_cast<std::int32_t>(narrow.size()));

  const std::string controller = form.Controller;
  if (controller == "grbl") {
    EXPECT_EQ(GrblFaults(program, job), std::vector<std::string>{});
  }
  if (controller == "marlin" && form.ToolMode == kToolModeLaser) {
    EXPECT_EQ(MarlinFaults(program, job), std::vector<std::string>{});
  }
  if (controller == "linuxcnc") {
    EXPECT_EQ(LinuxCncFaults(program, job), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, RingPrograms,
                         testing::Combine(testing::ValuesIn(kPictureCases), testing::ValuesIn(kForms)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

// ---- The file as it reads -------------------------------------------------------

// A pad of 2 x 2 cells of 1 mm, one ring of 1 mm: a square 0.5 mm out, its
// round corners one straight piece each, anticlockwise seen from above
// (conventional milling), closed at its first point. The classic program
// lays the pad's top row at the lowest Y, grbl upright; the classic laser
// is switched around the ring, grbl's by the S of every move, a Z tool goes
// down and up at the Z feed.
TEST(RingFile, ReadsAsTheProfileSwitchesTheTool) {
  struct TCase {
    TForm Form;
    std::vector<std::string> Expected;  // the ring block's first lines
  };
  const TCase cases[] = {
      {kForms[0],
       {"; Isolation: 1 Ring um 1 Kupferfläche, Strahlbreite 1 mm", "G00 X10.500 Y19.500 F6000", "M3 S255",
        "G01 X11.000 Y19.000 F3000", "G01 X13.000 Y19.000", "G01 X13.500 Y19.500", "G01 X13.500 Y21.500",
        "G01 X13.000 Y22.000", "G01 X11.000 Y22.000", "G01 X10.500 Y21.500", "G01 X10.500 Y19.500", "M5", ""}},
      {kForms[2],
       {"; Isolation: 1 Ring um 1 Kupferfläche, Strahlbreite 1 mm", "G00 X10.500 Y20.500 S0 F6000",
        "G01 X11.000 Y20.000 S255 F3000", "G01 X13.000 Y20.000 S255", "G01 X13.500 Y20.500 S255",
        "G01 X13.500 Y22.500 S255", "G01 X13.000 Y23.000 S255", "G01 X11.000 Y23.000 S255",
        "G01 X10.500 Y22.500 S255", "G01 X10.500 Y20.500 S255", "", "M5"}},
      {kForms[1],
       {"; Isolation: 1 Ring um 1 Kupferfläche, Strahlbreite 1 mm, gegenlauf", "G00 X10.500 Y19.500 F6000",
        "G01 Z0.05 F600", "G01 X11.000 Y19.000 F3000", "G01 X13.000 Y19.000", "G01 X13.500 Y19.500",
        "G01 X13.500 Y21.500", "G01 X13.000 Y22.000", "G01 X11.000 Y22.000", "G01 X10.500 Y21.500",
        "G01 X10.500 Y19.500", "G01 Z0 F600", ""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Form.Name);
    TGCodeJob job = RingJob(PictureOf(4, 4, {{1, 1, 2, 2}}), 1, 1, c.Form);
    job.IsolationText = "1";
    job.BeamText = "1";
    const std::string program = Program(job);
    std::string expected;
    for (const std::string& line : c.Expected) expected += line + "\r\n";
    EXPECT_NE(program.find(expected), std::string::npos) << program;
  }
}

// ---- The values -----------------------------------------------------------------

TEST(IsolationValues, AcceptTheAllowedValuesAndNameKeyAndAllowedValuesOtherwise) {
  struct TCase {
    std::function<void()> Read;
    const char* Message;  // nullptr: accepted
  };
  const char* kRings = "ist nicht erlaubt; erlaubt ist die Zahl der Ringe, eine ganze Zahl von 0 bis 20 (0: Raster)";
  const std::string ringsMessage = std::string("Isolation \"-1\" ") + kRings;
  const std::string tooManyMessage = std::string("--isolation \"21\" ") + kRings;
  const TCase cases[] = {
      {[] { EXPECT_EQ(ParseIsolationRings(" 3 ", "Isolation:"), 3); }, nullptr},
      {[] { EXPECT_EQ(ParseIsolationRings("", "Isolation:"), 0); }, nullptr},
      {[] { ParseIsolationRings("-1", "Isolation:"); }, ringsMessage.c_str()},
      {[] { ParseIsolationRings("21", "--isolation"); }, tooManyMessage.c_str()},
      {[] { EXPECT_EQ(ParseBeam("0,2", "Strahlbreite:"), 0.2); }, nullptr},
      {[] { EXPECT_EQ(ParseBeam("", "Strahlbreite:"), 0.1); }, nullptr},
      {[] { ParseBeam("0", "Strahlbreite:"); },
       "Strahlbreite \"0\" ist nicht erlaubt; erlaubt ist eine Breite in mm größer als 0 und bis 10, etwa 0.1 oder 0,2"},
      {[] { ParseBeam("viel", "--beam"); },
       "--beam \"viel\" ist nicht erlaubt; erlaubt ist eine Breite in mm größer als 0 und bis 10, etwa 0.1 oder 0,2"},
      {[] { EXPECT_TRUE(ParseMillDirection("Gleichlauf", "Fraesrichtung:")); }, nullptr},
      {[] { EXPECT_FALSE(ParseMillDirection("", "Fraesrichtung:")); }, nullptr},
      {[] { ParseMillDirection("links", "Fraesrichtung:"); },
       "Fraesrichtung \"links\" ist nicht erlaubt; erlaubt sind gegenlauf (Vorgabe), gleichlauf"},
  };
  for (const TCase& c : cases) {
    if (c.Message == nullptr) {
      EXPECT_NO_THROW(c.Read());
      continue;
    }
    try {
      c.Read();
      ADD_FAILURE() << "accepted, expected: " << c.Message;
    } catch (const EControllerValueError& error) {
      EXPECT_STREQ(error.what(), c.Message);
    }
  }
}

// A beam narrower than a cell would cover no cell's centre along much of a
// ring and fail its own proof: it is refused with the cell's width, before
// the file is opened. An allowed beam of a few microns is named as it is.
TEST(IsolationValues, BeamNarrowerThanACellIsRefused) {
  TGCodeJob job = RingJob(PictureOf(40, 20, {{5, 5, 30, 3}}), 0.05, 0.04, kForms[2]);
  job.IsolationText = "1";
  job.BeamText = "0,04";
  bool opened = false;
  try {
    Generate(job, nullptr, nullptr, [&opened] { opened = true; return std::unique_ptr<TProgramOutput>(); });
    ADD_FAILURE() << "accepted";
  } catch (const EControllerValueError& error) {
    EXPECT_STREQ(error.what(), "Strahlbreite \"0,04\" ist schmaler als eine Zelle des Bildes (0.05 mm); die Ringe "
                               "träfen keine Zellmitte. Bitte eine Strahlbreite ab 0.05 mm wählen");
  }
  EXPECT_FALSE(opened);
  job.BeamText = "0.05";
  EXPECT_EQ(IsolationValuesOf(job).Beam, 0.05);
  job.IsolationText = "";  // the raster: the beam plays no part
  job.BeamText = "0.00001";
  EXPECT_NO_THROW(IsolationValuesOf(job));
  EXPECT_EQ(MmText(0.00001), "0.00001");
  EXPECT_EQ(MmText(0.15), "0.15");
}

// A bad value refuses the run before the file is opened; so does copper the
// beam cannot part, with both places and the gap.
TEST(RingFile, RefusedBeforeTheFileIsOpened) {
  TGCodeJob job = RingJob(PictureOf(40, 20, {{5, 5, 30, 3}, {5, 9, 30, 3}}), kPitchX, kPitchY, kForms[2]);
  bool opened = false;
  const TProgramOpener open = [&opened] {
    opened = true;
    return std::unique_ptr<TProgramOutput>();
  };
  job.IsolationText = "-1";
  EXPECT_THROW(Generate(job, nullptr, nullptr, open), EControllerValueError);
  job.IsolationText = "1";
  job.BeamText = "0";
  EXPECT_THROW(Generate(job, nullptr, nullptr, open), EControllerValueError);
  job.BeamText = "0.15";
  try {
    Generate(job, nullptr, nullptr, open);
    ADD_FAILURE() << "not refused";
  } catch (const ENarrowGapsError& error) {
    EXPECT_STREQ(error.what(),
                 "Isolation: 1 Paar von Kupferflächen liegt enger als die Strahlbreite 0.15 mm und lässt sich nicht "
                 "trennen (Lage im Bild in mm, x von links, y von oben):\n"
                 "  x 0.275 y 0.300 (Spalte 5, Zeile 7) und x 0.275 y 0.380 (Spalte 5, Zeile 9): Lücke 0.040 mm\n"
                 "Nichts wurde geschrieben. Die Kupferflächen dort weiter auseinander legen oder eine kleinere "
                 "Strahlbreite wählen; mit --accept-narrow-gaps schreibt der Konverter die Ringe trotzdem, und diese "
                 "Paare bleiben verbunden");
  }
  EXPECT_FALSE(opened);
}

// ---- Placing and drawing the rings ------------------------------------------------

// The map of picture mm puts each cell's middle where the placement works
// it, classic, upright and mirrored, and back.
TEST(RingPlacement, PutsEveryCellWhereThePlacementWorksIt) {
  for (const TForm& form : {kForms[0], kForms[2], kForms[4]}) {
    SCOPED_TRACE(form.Name);
    const TGCodeJob job = RingJob(PictureOf(7, 5, {}), 0.3, 0.2, form);
    const TPlacement placement = PlacementOf(job);
    const TPictureToMachine toMachine = PictureToMachineOf(placement);
    const TPictureToMachine toPicture = MachineToPictureOf(placement);
    for (std::int32_t row = 0; row < 5; ++row)
      for (std::int32_t column = 0; column < 7; ++column) {
        const TPicturePoint middle{(column + 0.5) * 0.3, (row + 0.5) * 0.2};
        const TPicturePoint onMachine = toMachine.Apply(middle);
        EXPECT_NEAR(onMachine.X, (placement.CellLeftX(column) + placement.CellRightX(column)) / 2, 1e-12);
        EXPECT_NEAR(onMachine.Y, placement.RowY(row), 1e-12);
        EXPECT_NEAR(toPicture.Apply(onMachine).X, middle.X, 1e-12);
        EXPECT_NEAR(toPicture.Apply(onMachine).Y, middle.Y, 1e-12);
      }
  }
}

// The back-plot of a ring job shows the ring at its width: with a beam of
// one cell, the twelve cells around a pad of 2 x 2, the pad left standing.
TEST(RingBackplot, ShowsTheRingAtItsWidth) {
  TGCodeJob job = RingJob(PictureOf(4, 4, {{1, 1, 2, 2}}), 1, 1, kForms[0]);
  job.IsolationText = "1";
  job.BeamText = "1";
  const std::string program = Program(job);
  const TReplayRun run = ReplayOf(program, job);
  const TCellFrame frame = BackplotFrameOf(job);
  const TBackplot plot = DrawBackplot(run, frame, SurveyProgram(run), false, BackplotRowsOf(job), BackplotBeamOf(job));
  constexpr std::int32_t kMargin = 3;  // 2 mm and one cell
  std::string cells;
  for (std::int32_t row = 0; row < 4; ++row)
    for (std::int32_t column = 0; column < 4; ++column)
      cells += plot.Pixel(kMargin + column, kMargin + row) == TPixel::White() ? '.' : '#';
  EXPECT_EQ(cells, "####"
                   "#..#"
                   "#..#"
                   "####");
}

// ---- The demo board ---------------------------------------------------------------

// The demo board with the demo's Parameter.ini, as the converter builds its job.
TGCodeJob DemoJob(const TForm& form, bool invert) {
  TPictureState state;
  LoadPicture(std::string(LEITERBAHN_DEMO_DIR) + "/PCB-Demo.bmp", kUnitCm, state);
  if (invert) InvertBitmap(state.Preview);
  TParameterFields fields;
  ReadParameterFile(fields, std::string(LEITERBAHN_DEMO_DIR) + "/Parameter.ini");
  fields.Controller = form.Controller;
  fields.Mirror = form.Mirror ? "ja" : "";
  const TJobSettings settings{.OutputFileName = "", .ToolMode = form.ToolMode, .Outline = true,
                              .PauseAfterOutline = true, .Homing = true};
  return BuildJob(fields, settings, TJobPictureSource(TJobPicture(std::move(state.Preview)), state.Scale));
}

// One ring of 0.1 mm isolates the demo board fully in every form.
TEST(RingDemoBoard, OneRingIsolatesItInEveryForm) {
  for (const TForm& form : kForms) {
    SCOPED_TRACE(form.Name);
    TGCodeJob job = DemoJob(form, false);
    job.IsolationText = "1";
    const std::string program = Program(job);
    const TRingCheck check = VerifyRings(ReplayOf(program, job), job);
    EXPECT_TRUE(check.Passed()) << RingCheckText(check, job);
    EXPECT_GT(check.Regions, 5);
  }
}

// By the estimate at the default machine values, one ring takes at least 30
// times less than the classic raster of the inverted picture, the free area
// burned.
TEST(RingDemoBoard, OneRingTakesAThirtiethOfTheRasterOfTheFreeArea) {
  TGCodeJob ring = DemoJob(kForms[0], false);
  ring.IsolationText = "1";
  const TProgramEstimate rings = EstimateGCode(Program(ring), {});
  const TProgramEstimate raster = EstimateGCode(Program(DemoJob(kForms[0], true)), {});
  EXPECT_GE(raster.Time.Seconds, 30 * rings.Time.Seconds) << raster.Time.Seconds << " s against " << rings.Time.Seconds;
}

}  // namespace
}  // namespace leiterbahn

namespace leiterbahn {
namespace {

// A copper square of 4 x 4 cells in a picture of 12 x 12 at 0.1 mm, its one
// ring's program, and the same program with a line before its end.
struct TRingEditCase {
  const char* Name;
  const char* Controller;
  const char* Added;     // before the program's last move home
  const char* Expected;  // a part of the check's text
};

const TRingEditCase kRingEditCases[] = {
    // Two G00 moves across the copper with LinuxCNC's spindle on burn it.
    {"LinuxCncG0WithTheSpindleOn", "linuxcnc", "M3 S255\r\nG00 X10.05 Y20.55\r\nG00 X11.15 Y20.55\r\nM5\r\n",
     "Kupfer bearbeitet: x 0.450 y "},
    // A line 0.2 mm beside the picture's edge, far from its copper.
    {"BurnBesideThePicture", "grbl", "M4 S0\r\nG00 X9.8 Y20 S0\r\nG01 X9.8 Y21.2 S255 F600\r\nM5\r\n",
     "Zellen außerhalb des Bildes bearbeitet:\n  außerhalb des Bildes bearbeitet: x -0.250 y -0.050 (Spalte -3, Zeile -1), "
     "G-Code-Zeile "},
    // A burn 500 mm off the board, on the way there and back.
    {"BurnFarOffTheBoard", "grbl", "M4 S0\r\nG01 X510 Y20.6 S255 F600\r\nG01 X10.6 Y20.6 S0\r\nM5\r\n",
     "außerhalb des Bildes bearbeitet: x 1.250 y "},
    // What LinuxCNC does not read after M2 is said.
    {"LinuxCncEndsBeforeTheRing", "linuxcnc", nullptr, "M2 beendet das Programm; die "},
};

class RingEdits : public testing::TestWithParam<TRingEditCase> {};

TEST_P(RingEdits, AreRefusedWithTheirLine) {
  const TRingEditCase& c = GetParam();
  TBitmap24 picture(12, 12);
  picture.Fill(TPixel::White());
  for (std::int32_t y = 4; y < 8; ++y)
    for (std::int32_t x = 4; x < 8; ++x) picture.SetPixel(x, y, TPixel::Black());
  TGCodeJob job = RingJob(std::move(picture), 0.1, 0.1, {c.Name, c.Controller, kToolModeLaser, false});
  job.IsolationText = "1";
  job.LaserPowerText = "255";
  std::string program = Program(job);
  ASSERT_TRUE(VerifyRings(ReplayOf(program, job), job).Passed()) << RingCheckText(VerifyRings(ReplayOf(program, job), job), job);
  if (c.Added != nullptr) {
    const std::size_t home = program.rfind("G00 X10 Y20");
    ASSERT_NE(home, std::string::npos) << program;
    program.insert(home, c.Added);
  } else {
    program.insert(program.find("; Isolation"), "M2\r\n");
  }
  const TRingCheck check = VerifyRings(ReplayOf(program, job), job);
  const std::string text = RingCheckText(check, job);
  EXPECT_NE(text.find(c.Expected), std::string::npos) << text << program;
  if (c.Added != nullptr) {
    EXPECT_FALSE(check.Passed()) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, RingEdits, testing::ValuesIn(kRingEditCases),
                         [](const testing::TestParamInfo<TRingEditCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace leiterbahn

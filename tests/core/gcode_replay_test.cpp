/*
 * Tests the G-code replay, which reads program text and reports each move, dwell, sync, homing and
 * acceleration setting to a sink. The text reaches it whole through ReplayGCode, in pieces through
 * TReplayStream's Feed and Finish, or as a file through ReplayGCodeFile. TRecorder turns each
 * event into a readable line for expected lists, and TExactRecorder writes every number in
 * hexadecimal so two replays can be compared bit for bit. Tests check the events and TReplayCounts
 * against fixed lists or against a second replay of the same program given another way, and check
 * refusals by the exact EReplayError text.
 */
#include "machine/gcode_replay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "io/number_text.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"
#include "io/text_file.h"

namespace leiterbahn {
namespace {

using testing_support::TTempFolder;

// Writes the value with two decimals, then drops trailing zeros and a bare point. For example
// 13.50 gives "13.5", 20.00 gives "20" and 0.05 stays "0.05". The loop stops at the point, so the
// zeros of "10" are kept. Anything past the second decimal is rounded away, which is why
// bit-for-bit comparisons use TExactRecorder instead.
std::string Number(double value) {
  std::string text = FormatFixed(value, 2, '.');
  while (text.back() == '0') text.pop_back();
  // Only reached when every decimal was zero, as in "3000." from 3000.00.
  if (text.back() == '.') text.pop_back();
  return text;
}

// Every event as one short text, so a test lists what the machine does.
// Moves read "work X8 Y18 > X13.5 Y18 F3000 @14" or "travel ..."; Z is
// shown where it is not 0.
class TRecorder : public TReplaySink {
 public:
  // Every callback in the order the replay made it, moves included.
  std::vector<std::string> Events;
  std::vector<std::string> Moves;  // the moves alone

  // "G0 " marks a rapid move. Z appears only where it is not 0, and S only where the power is not
  // 0. So a move at S0 reads the same as a move that never had an S.
  void Move(const TReplayMove& m) override {
    std::string text = std::string(m.Working ? "work " : "travel ") + (m.Rapid ? "G0 " : "") + Point(m.From) +
                       " > " + Point(m.To) + " F" + Number(m.Feed);
    if (m.Power != 0) text += " S" + Number(m.Power);
    text += " @" + std::to_string(m.LineNumber);
    Moves.push_back(text);
    Events.push_back(text);
  }
  void Dwell(double p, std::uint64_t line) override { Events.push_back("dwell " + Number(p) + At(line)); }
  void Synchronize(std::uint64_t line) override { Events.push_back("sync" + At(line)); }
  void Home(std::uint64_t line) override { Events.push_back("home" + At(line)); }
  // An axis the command did not give is printed as "-", so "M201 X500" alone reads "max accel X500
  // Y-".
  void MaxAcceleration(std::optional<double> x, std::optional<double> y, std::uint64_t line) override {
    Events.push_back("max accel X" + (x ? Number(*x) : "-") + " Y" + (y ? Number(*y) : "-") + At(line));
  }
  void DefaultAcceleration(double a, std::uint64_t line) override {
    Events.push_back("accel " + Number(a) + At(line));
  }

 private:
  static std::string At(std::uint64_t line) { return " @" + std::to_string(line); }
  static std::string Point(const TReplayPosition& p) {
    std::string text = "X" + Number(p.X) + " Y" + Number(p.Y);
    if (p.Z != 0) text += " Z" + Number(p.Z);
    return text;
  }
};

// Every event with its numbers in hexadecimal, so that two replays compare
// bit for bit.
class TExactRecorder : public TReplaySink {
 public:
  std::vector<std::string> Events;

  void Move(const TReplayMove& m) override {
    // All nine numbers are written, with Rapid as 1 or 0, so two moves compare equal only if every
    // field matches exactly.
    Add(m.Working ? "work" : "travel",
        {m.From.X, m.From.Y, m.From.Z, m.To.X, m.To.Y, m.To.Z, m.Feed, m.Power, m.Rapid ? 1.0 : 0.0}, m.LineNumber);
  }
  void Dwell(double p, std::uint64_t line) override { Add("dwell", {p}, line); }
  void Synchronize(std::uint64_t line) override { Add("sync", {}, line); }
  void Home(std::uint64_t line) override { Add("home", {}, line); }
  void MaxAcceleration(std::optional<double> x, std::optional<double> y, std::uint64_t line) override {
    // An axis the command did not give is written as -1.
    Add("max accel", {x.value_or(-1), y.value_or(-1)}, line);
  }
  void DefaultAcceleration(double a, std::uint64_t line) override { Add("accel", {a}, line); }

 private:
  // Appends each number as " %a", the exact binary value in hexadecimal floating form, so doubles
  // that differ only in the last bit give different texts. The program line comes last.
  void Add(const char* what, std::initializer_list<double> numbers, std::uint64_t line) {
    std::string text = what;
    for (const double number : numbers) {
      char hex[40];
      std::snprintf(hex, sizeof hex, " %a", number);
      text += hex;
    }
    Events.push_back(text + " @" + std::to_string(line));
  }
};

// The generator's own lines are read on a short path; the same lines with a
// comment behind them go through the general parser and must give the same
// events, bit for bit.
TEST(ReplayTest, GeneratorLinesReplayAsTheGeneralParserReadsThem) {
  // These lines hold number forms two readers could take differently: ".5", "5.", "+7.125", a long
  // integer part and more digits than a double holds. They also hold modal switches and a line
  // crowded with words.
  const std::vector<std::string> lines = {
      "M201 X500 Y500", "M204 S500", "G01 X10 Y10", "M5", "G28", "G01 Z20 F300", "G01 X8 Y8 F1200",
      "M3 S255", "G01 X21.99 Y8 F1200", "G4 P5000", "G00 X-3.5 Y0.25", "G1 X.5", "G1 X5.", "G1 X+7.125",
      "G01 X1234567890.123456 F1200", "G1 X0.1234567890123456789012", "M4 I S100", "M3 I1 S0",
      "G90", "G91.1", "G0 X1 Y2 Z3 F4 S5 P6 G21 M3 X7", "G01 X10.04 F1200", "M5", "G1 X1 Y2 Z-0.1 F60",
  };
  // Ended as the generator ends its lines: the CR before the LF ends the
  // line, so the comment stands before both.
  std::string plain;
  // Each line gets " ;" before its end, which sends it through the general parser, while plain
  // keeps the generator's exact form.
  std::string commented;
  for (const std::string& line : lines) {
    plain += line + "\r\n";
    commented += line + " ;\r\n";
  }
  TExactRecorder fast;
  TExactRecorder general;
  // Both replays must agree on every event and on the counts compared below.
  const TReplayCounts fastCounts = ReplayGCode(plain, fast);
  const TReplayCounts generalCounts = ReplayGCode(commented, general);
  EXPECT_EQ(fast.Events, general.Events);
  EXPECT_EQ(fastCounts.Lines, generalCounts.Lines);
  EXPECT_EQ(fastCounts.WorkedMoves, generalCounts.WorkedMoves);
  EXPECT_EQ(fastCounts.TravelMoves, generalCounts.TravelMoves);
  EXPECT_EQ(fastCounts.Synchronizations, generalCounts.Synchronizations);
  // Without this check, two replays that yielded nothing would also compare equal.
  EXPECT_GT(fast.Events.size(), lines.size() / 2);  // the lines did move and switch
}

// Writes the job's program to its OutputFileName and reads the bytes back, so tests replay exactly
// what was written.
std::string Generated(const TGCodeJob& job) {
  Generate(job, nullptr, nullptr);
  return testing_support::ReadFileBytes(job.OutputFileName);
}

// folder_ is declared before job_, so the language builds it first and job_ can place its output
// file in it.
class ReplayWrittenTest : public testing::Test {
 protected:
  TTempFolder folder_;
  TGCodeJob job_ = testing_support::WorkedExampleJob(folder_.File("out.gcode"));
};

// The worked example: acceleration settings, homing with a lift to Z5, the outline with the tool
// switched on, a 5000 dwell, then the raster.
TEST_F(ReplayWrittenTest, WorkedExampleFollowsHomingOutlineAndRaster) {
  TRecorder recorder;
  const TReplayCounts counts = ReplayGCode(Generated(job_), recorder);
  const std::vector<std::string> expected = {
      "max accel X500 Y- @4",
      "accel 500 @5",
      "travel X0 Y0 > X10 Y20 F0 @6",
      "home @9",
      "travel X0 Y0 > X0 Y0 Z5 F600 @10",
      "travel X0 Y0 Z5 > X8 Y18 Z5 F3000 @12",
      "sync @13",
      "work X8 Y18 Z5 > X13.5 Y18 Z5 F3000 @14",
      "work X13.5 Y18 Z5 > X13.5 Y23 Z5 F3000 @15",
      "work X13.5 Y23 Z5 > X8 Y23 Z5 F3000 @16",
      "work X8 Y23 Z5 > X8 Y18 Z5 F3000 @17",
      "sync @18",
      "dwell 5000 @19",
      // Picture line 1 is worked where the outline ended.
      "sync @21",
      "work X8 Y18 Z5 > X11.5 Y18 Z5 F3000 @22",
      "sync @24",
      "travel G0 X11.5 Y18 Z5 > X10 Y18 Z5 F6000 @25",
      "travel G0 X10 Y18 Z5 > X10 Y20.5 Z5 F6000 @26",
      "travel X10 Y20.5 Z5 > X11.5 Y20.5 Z5 F3000 @29",
      "travel G0 X11.5 Y20.5 Z5 > X10 Y20.5 Z5 F6000 @32",
      "travel G0 X10 Y20.5 Z5 > X10 Y21 Z5 F6000 @33",
      "travel X10 Y21 Z5 > X10 Y20 Z5 F6000 @36",
  };
  EXPECT_EQ(recorder.Events, expected);
  EXPECT_EQ(counts.Lines, 37u);
  EXPECT_EQ(counts.WorkedMoves, 5u);
  EXPECT_EQ(counts.TravelMoves, 9u);
  EXPECT_EQ(counts.Dwells, 1u);
  EXPECT_EQ(counts.Synchronizations, 4u);
}

TEST_F(ReplayWrittenTest, ZFeedWorksAtTheCopperHeightOnly) {
  // Outline, pause and homing are off so the program starts the raster right away, and the
  // expected list holds only raster moves.
  job_.ToolMode = kToolModeZFeed;
  job_.Outline = job_.PauseAfterOutline = job_.Homing = false;
  testing_support::EditPicture(job_, [](TBitmap24& p) { p.SetPixel(0, 1, TPixel::Black()); });  // column 0 is never read: changes nothing
  testing_support::EditPicture(job_, [](TBitmap24& p) { p.SetPixel(2, 1, TPixel::White()); });  // line 1 is now copper, free
  TRecorder recorder;
  TReplayOptions options;
  // With this option the replay judges work by Z instead of by M3/M5. The plunge to Z0.05 is
  // travel, the run at Z0.05 is the only work, and the lift back to Z0 is travel again.
  options.ZFeed = kZFeedHeights;
  const TReplayCounts counts = ReplayGCode(Generated(job_), recorder, options);
  const std::vector<std::string> expected = {
      "travel X0 Y0 > X10 Y20 F0 @6",
      "travel X10 Y20 > X10 Y20 Z0.05 F3000 @8",  // plunge: not yet in the copper
      "work X10 Y20 Z0.05 > X11 Y20 Z0.05 F3000 @9",
      "travel X11 Y20 Z0.05 > X11 Y20 F3000 @10",
      "travel X11 Y20 > X11.5 Y20 F3000 @11",
      "travel X11.5 Y20 > X11.5 Y20 F6000 @13",
      "travel G0 X11.5 Y20 > X10 Y20 F6000 @14",
      "travel G0 X10 Y20 > X10 Y20.5 F6000 @15",
      "travel X10 Y20.5 > X10 Y20.5 F3000 @17",
      "travel X10 Y20.5 > X11.5 Y20.5 F3000 @18",
      "travel X11.5 Y20.5 > X11.5 Y20.5 F6000 @20",
      "travel G0 X11.5 Y20.5 > X10 Y20.5 F6000 @21",
      "travel G0 X10 Y20.5 > X10 Y21 F6000 @22",
      "travel X10 Y21 > X10 Y20 F6000 @25",
  };
  // Only the moves are compared; other events here are not part of the check.
  EXPECT_EQ(recorder.Moves, expected);
  EXPECT_EQ(counts.WorkedMoves, 1u);
  EXPECT_EQ(counts.Synchronizations, 0u);  // M5 while off changes nothing
}

TEST(ReplayTest, WordsWithoutBlanksModalMotionAndPower) {
  TRecorder recorder;
  ReplayGCode(
      "g21 g90\n"
      "G1X10S500F600\r\n"  // no tool yet: travel
      "M3\n"               // S500 in force
      "X20 (modal) Y5 ; comment X99\n"
      "S0\n"               // power off by S
      "X30\n"
      "G0 X0 Y0 S800\n"    // G0 never fires the laser; an S with motion needs no stop
      "Y1\n"               // modal G0
      "G01 X+2.5 Y-.5\n"
      "M17 M18 M106 T1 N20 E5\n"
      "%\n",
      recorder);
  const std::vector<std::string> expected = {
      "travel X0 Y0 > X10 Y0 F600 S500 @2",
      "sync @3",
      "work X10 Y0 > X20 Y5 F600 S500 @4",
      "sync @5",
      "travel X20 Y5 > X30 Y5 F600 @6",
      "travel G0 X30 Y5 > X0 Y0 F600 S800 @7",
      "travel G0 X0 Y0 > X0 Y1 F600 S800 @8",
      "work X0 Y1 > X2.5 Y-0.5 F600 S800 @9",
  };
  EXPECT_EQ(recorder.Events, expected);
}

TEST(ReplayTest, BareM3BeforeAnySWorksAndHomingResets) {
  TRecorder recorder;
  ReplayGCode("G1 X5 Y5 F100\nM4\nX6\n$H\nG1 X1\nM3\n", recorder);
  const std::vector<std::string> expected = {
      "travel X0 Y0 > X5 Y5 F100 @1", "sync @2", "work X5 Y5 > X6 Y5 F100 @3", "home @4",
      "work X0 Y0 > X1 Y0 F100 @5",   "sync @6",  // M4 to M3 is a change
  };
  EXPECT_EQ(recorder.Events, expected);
}

TEST(ReplayTest, PiecesOfAnySizeGiveTheSameReplay) {
  TTempFolder folder;
  const std::string program = Generated(testing_support::WorkedExampleJob(folder.File("out.gcode")));
  TRecorder whole;
  ReplayGCode(program, whole);
  // Pieces of 1 and 2 bytes cut every word and every CR LF pair. The last piece of each run may be
  // shorter, since substr clamps at the end.
  for (std::size_t size : {1u, 2u, 7u, 64u}) {
    TRecorder pieces;
    TReplayStream stream(pieces);
    for (std::size_t i = 0; i < program.size(); i += size) stream.Feed(std::string_view(program).substr(i, size));
    // Finish gives the counts once the last piece has been fed.
    EXPECT_EQ(stream.Finish().Lines, 37u);
    EXPECT_EQ(pieces.Events, whole.Events) << "pieces of " << size;
  }
}

// grbl and Marlin end a line at a CR alone as at an LF; CR LF is one end.
// A program with CR line ends is as many lines as it has commands, however
// it is cut into pieces (a CR LF cut in two included).
TEST(ReplayTest, LinesEndAtCrAloneAsAtLfAndCrLfOnce) {
  const std::vector<std::string> lines = {"G21", "G90", "G0 X10 Y12 F3000", "M3 S255", "G1 X18 F1200", "M5"};
  const std::vector<std::string> events = {"travel G0 X0 Y0 > X10 Y12 F3000 @3", "sync @4",
                                           "work X10 Y12 > X18 Y12 F1200 S255 @5", "sync @6"};
  struct TCase {
    std::string Program;
    std::uint64_t Lines;
    std::vector<std::string> Events;
  };
  // The three plain line ends each give six lines and the same four events.
  std::vector<TCase> cases;
  for (const char* end : {"\n", "\r\n", "\r"}) {
    TCase c{"", 6, events};
    for (const std::string& line : lines) c.Program += line + end;
    cases.push_back(c);
  }
  // LF CR and CR CR LF end an empty line between; the last line has no end.
  cases.push_back({"G21\r\nG90\rG0 X10 Y12 F3000\n\rM3 S255\r\r\nG1 X18 F1200\rM5", 8,
                   {"travel G0 X0 Y0 > X10 Y12 F3000 @3", "sync @5", "work X10 Y12 > X18 Y12 F1200 S255 @7",
                    "sync @8"}});
  for (const TCase& c : cases) {
    // The first size feeds the whole program at once. Sizes 1, 2 and 5 cut CR LF pairs between
    // pieces.
    for (std::size_t size : {c.Program.size(), std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
      TRecorder recorder;
      TReplayStream stream(recorder);
      for (std::size_t i = 0; i < c.Program.size(); i += size) stream.Feed(std::string_view(c.Program).substr(i, size));
      EXPECT_EQ(stream.Finish().Lines, c.Lines) << testing::PrintToString(c.Program) << " in pieces of " << size;
      EXPECT_EQ(recorder.Events, c.Events) << testing::PrintToString(c.Program) << " in pieces of " << size;
    }
  }
}

// A form line whose text holds a CR is two lines on the machine, and the
// replay takes it as the same bytes fed as text.
TEST(ReplayTest, FormLineHoldingACarriageReturnIsReplayedAsItsLines) {
  const std::string start = "G21\r\nG1 X1 F600\r\n";
  const std::string twoLines = "M5 ;aus\rM3 S255\r\n";
  const TLineForm form{1, {}};
  TExactRecorder asForm;
  TReplayStream formStream(asForm);
  formStream.Feed(start);
  formStream.FeedForm(form, twoLines, 0, 0);
  formStream.FeedForm(form, "G1 X2\r\n", 0, 0);
  TExactRecorder asText;
  // The same bytes joined as plain text must give the same five lines and bit-identical events as
  // the form pieces fed to the stream.
  const TReplayCounts textCounts = ReplayGCode(start + twoLines + "G1 X2\r\n", asText);
  EXPECT_EQ(formStream.Finish().Lines, textCounts.Lines);
  EXPECT_EQ(textCounts.Lines, 5u);
  EXPECT_EQ(asForm.Events, asText.Events);
  EXPECT_EQ(textCounts.WorkedMoves, 1u);  // the laser is on again after the M5
}

TEST(ReplayTest, LastLineWithoutLineEndIsReplayed) {
  TRecorder recorder;
  EXPECT_EQ(ReplayGCode("G0 X1\nG0 X2", recorder).Lines, 2u);
  // The unended line is still replayed, starting from X1 where the first move left off.
  EXPECT_EQ(recorder.Moves.back(), "travel G0 X1 Y0 > X2 Y0 F0 @2");
}

// A program paired with the exact what() text of the error it must raise.
struct TRefusal {
  const char* Program;
  const char* Message;
};

class ReplayRefusalTest : public testing::TestWithParam<TRefusal> {};

TEST_P(ReplayRefusalTest, NamesTheLine) {
  TReplayCounter counter;
  // FAIL stands inside the try, so a program that replays without an error fails the test. Only
  // EReplayError is caught.
  try {
    ReplayGCode(GetParam().Program, counter);
    FAIL() << "no error for " << GetParam().Program;
  } catch (const EReplayError& error) {
    EXPECT_STREQ(error.what(), GetParam().Message);
  }
}

// Each message names the 1-based program line that is refused. Earlier lines must replay without
// error, as "G21" and "G90" do before G91.
INSTANTIATE_TEST_SUITE_P(
    Programs, ReplayRefusalTest,
    testing::Values(
        TRefusal{"G21\nG90\nG91\n", "Zeile 3: G91 wird nicht unterstützt"},
        TRefusal{"G20\n", "Zeile 1: G20 (Zoll) wird nicht unterstützt"},
        TRefusal{"G1 X1\nG2 X1 Y1 I1\n", "Zeile 2: G2 (Kreisbogen) wird nicht unterstützt"},
        TRefusal{"G3X1Y1R1\n", "Zeile 1: G3 (Kreisbogen) wird nicht unterstützt"},
        TRefusal{"G1 X1\n G92 X0\n", "Zeile 2: G92 wird nicht unterstützt"},
        TRefusal{"G1 X1..5\n", "Zeile 1: unerwartetes Zeichen \".\""},
        TRefusal{"G1 Xabc\n", "Zeile 1: nach X fehlt eine Zahl"},
        TRefusal{"G1 X1\nG1 Y", "Zeile 2: nach Y fehlt eine Zahl"},  // ends mid-word
        TRefusal{"G1 X1 *12\n", "Zeile 1: unerwartetes Zeichen \"*\""},
        TRefusal{"X1\n", "Zeile 1: Achsenwort ohne G0 oder G1 davor"},
        TRefusal{"G28 X0\n", "Zeile 1: G28 mit Achsenwörtern wird nicht unterstützt"},
        TRefusal{"G4 S2\n", "Zeile 1: G4 ohne P wird nicht unterstützt"},
        TRefusal{"G1 A5\n", "Zeile 1: die Achse A wird nicht unterstützt"},
        TRefusal{"G21\nBM\x06\x02\n", "Zeile 2: Steuer- oder Sonderzeichen 0x06, keine G-Code-Textdatei"},
        TRefusal{"G1 X1\xff\n", "Zeile 1: Steuer- oder Sonderzeichen 0xFF, keine G-Code-Textdatei"},
        // Codes grbl does not know; large ones match no code by wrapping.
        TRefusal{"G4294967297 X1\n", "Zeile 1: G4294967297 wird nicht unterstützt"},
        TRefusal{"G100000000000000000000 X1\n", "Zeile 1: G100000000000000000000 wird nicht unterstützt"},
        TRefusal{"G21\nM4294967299\n", "Zeile 2: M4294967299 wird nicht unterstützt"},
        TRefusal{"M999\n", "Zeile 1: M999 wird nicht unterstützt"},
        TRefusal{"m62 P0\n", "Zeile 1: M62 wird nicht unterstützt"},
        TRefusal{"G-1\n", "Zeile 1: G-1 wird nicht unterstützt"},
        // Non-integer codes other than G90.1 and G91.1 (grbl's error:23).
        TRefusal{"G0.04 X1\n", "Zeile 1: G0.04 wird nicht unterstützt"},
        TRefusal{"G1.5 X1\n", "Zeile 1: G1.5 wird nicht unterstützt"},
        TRefusal{"G28.1\n", "Zeile 1: G28.1 wird nicht unterstützt"},
        TRefusal{"M3.5\n", "Zeile 1: M3.5 wird nicht unterstützt"},
        // Two codes of one modal group (grbl's error:21), the same one twice too.
        TRefusal{"G0 G1 X5\n", "Zeile 1: G0 und G1 in einer Zeile, zwei Befehle derselben Gruppe (Bewegungsart)"},
        TRefusal{"G1G0X5\n", "Zeile 1: G1 und G0 in einer Zeile, zwei Befehle derselben Gruppe (Bewegungsart)"},
        TRefusal{"G01 X1 G80\n", "Zeile 1: G01 und G80 in einer Zeile, zwei Befehle derselben Gruppe (Bewegungsart)"},
        TRefusal{"G1 X1 F9\nG1 G1 X2\n",
                 "Zeile 2: G1 und G1 in einer Zeile, zwei Befehle derselben Gruppe (Bewegungsart)"},
        TRefusal{"M3 M5\n", "Zeile 1: M3 und M5 in einer Zeile, zwei Befehle derselben Gruppe (Werkzeug ein/aus)"},
        TRefusal{"M4 S100 m3\n",
                 "Zeile 1: M4 und M3 in einer Zeile, zwei Befehle derselben Gruppe (Werkzeug ein/aus)"},
        TRefusal{"G4 P1 G28\n",
                 "Zeile 1: G4 und G28 in einer Zeile, zwei Befehle derselben Gruppe (Einzelbefehle G4 und G28)"},
        TRefusal{"M2 M30\n", "Zeile 1: M2 und M30 in einer Zeile, zwei Befehle derselben Gruppe (Programmhalt)"},
        TRefusal{"G61 G64\n", "Zeile 1: G61 und G64 in einer Zeile, zwei Befehle derselben Gruppe (Bahnmodus)"},
        TRefusal{"G90.1 G91.1\n",
                 "Zeile 1: G90.1 und G91.1 in einer Zeile, zwei Befehle derselben Gruppe (Maßangabe der Bögen)"},
        TRefusal{"G21 G21\n", "Zeile 1: G21 und G21 in einer Zeile, zwei Befehle derselben Gruppe (Maßeinheit)"}));

// The codes the replay knows stand together where their groups differ, and
// the codes it passes over may stand together.
TEST(ReplayTest, CodesOfDifferentGroupsStandTogether) {
  TRecorder recorder;
  const TReplayCounts counts = ReplayGCode(
      "G17 G21 G40 G49 G54 G61 G90 G91.1 G94 G1 X1 F100\nM3 M2 M7 M8 M9 M17 M18 M84 M106 M107\nG1.0 X2\nM05\n",
      recorder);
  EXPECT_EQ(counts.Lines, 4u);
  EXPECT_EQ(recorder.Moves.back(), "work X1 Y0 > X2 Y0 F100 @3");
}

TEST(ReplayTest, OverlongLineIsRefusedWhetherWholeOrInPieces) {
  // The comment line is 10 << 20 characters, well past the 1048576 the message names.
  const std::string program = "G21\n;" + std::string(10 << 20, 'x') + "\nG0 X1\n";
  const char* message = "Zeile 2: länger als 1048576 Zeichen, keine G-Code-Zeile";
  TReplayCounter counter;
  try {
    ReplayGCode(program, counter);
    FAIL();
  } catch (const EReplayError& error) {
    EXPECT_STREQ(error.what(), message);
  }
  TReplayStream stream(counter);
  try {
    // No Finish follows the loop, so the stream must refuse while the pieces are still being fed.
    // A limit checked only at a line end would also catch this line, since it does end.
    for (std::size_t i = 0; i < program.size(); i += 4096) stream.Feed(std::string_view(program).substr(i, 4096));
    FAIL();
  } catch (const EReplayError& error) {
    EXPECT_STREQ(error.what(), message);
  }
}

TEST(ReplayTest, BinaryFileWithoutLineEndsIsNamedAsSuch) {
  std::string bmp = "BM";
  bmp += std::string(2 << 20, '\0');
  TReplayCounter counter;
  TReplayStream stream(counter);
  try {
    for (std::size_t i = 0; i < bmp.size(); i += 65536) stream.Feed(std::string_view(bmp).substr(i, 65536));
    FAIL();
  } catch (const EReplayError& error) {
    EXPECT_STREQ(error.what(), "Zeile 1: Steuer- oder Sonderzeichen 0x00, keine G-Code-Textdatei");
  }
}

TEST(ReplayFileTest, MissingFileAndFolderAreFileErrors) {
  TTempFolder folder;
  TReplayCounter counter;
  try {
    // A missing file must raise EInOutError with kFileNotFound.
    ReplayGCodeFile(folder.File("missing.gcode"), counter);
    FAIL();
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), kFileNotFound);
  }
  try {
    // A folder given as the file must raise kFileAccessDenied.
    ReplayGCodeFile(folder.Path().string(), counter);
    FAIL();
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), kFileAccessDenied);
  }
}

TEST(ReplayFileTest, FileLargerThanOnePieceCountsEveryLine) {
  TTempFolder folder;
  std::string program;
  // No tool command appears, so each of the 200000 lines must replay as one travel move, and the
  // line count must come out exact across the pieces the file is read in.
  for (int i = 0; i < 200000; ++i) program += "G1 X" + std::to_string(i % 100) + ".25 F100\r\n";
  testing_support::WriteFileBytes(folder.File("big.gcode"), program);
  TReplayCounter counter;
  const TReplayCounts counts = ReplayGCodeFile(folder.File("big.gcode"), counter);
  EXPECT_EQ(counts.Lines, 200000u);
  EXPECT_EQ(counts.TravelMoves, 200000u);
}

}  // namespace
}  // namespace leiterbahn

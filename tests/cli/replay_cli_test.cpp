// Tests of leiterbahn-cli's replay commands (--verify, --backplot, --replay),
// run as a program on the demo board and on small pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/bmp_writer.h"
#include "cli/run_program.h"
#include "support/temp_folder.h"

namespace leiterbahn {
namespace {

using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::TProgramRun;
using testing_support::TTempFolder;
using testing_support::WriteFileBytes;

const std::string kCli = LEITERBAHN_CLI_PATH;
const std::string kDemo = LEITERBAHN_DEMO_DIR;

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// The size from IHDR and the pixels per metre from pHYs of a PNG file.
struct TPngHead {
  std::uint32_t Width = 0, Height = 0, PerMetreX = 0, PerMetreY = 0;
};

TPngHead ReadPngHead(const std::string& png) {
  TPngHead head;
  EXPECT_EQ(png.substr(1, 3), "PNG");
  head.Width = BigEndian32(png, 16);
  head.Height = BigEndian32(png, 20);
  const std::size_t phys = png.find("pHYs");
  if (phys != std::string::npos) {
    head.PerMetreX = BigEndian32(png, phys + 4);
    head.PerMetreY = BigEndian32(png, phys + 8);
  }
  return head;
}

class ReplayCliTest : public testing::Test {
 protected:
  TProgramRun Cli(const std::vector<std::string>& arguments) { return RunProgram(kCli, arguments, folder_.Path()); }

  // The demo board written by the converter to demo.gcode.
  TProgramRun ConvertDemo(std::vector<std::string> arguments) {
    std::vector<std::string> all = {"-p", kDemo + "/Parameter.ini", "-o", "demo.gcode"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.push_back(kDemo + "/PCB-Demo.bmp");
    return Cli(all);
  }

  TTempFolder folder_;
};

TEST_F(ReplayCliTest, DemoBoardPassesInBothModes) {
  for (const std::string mode : {"laser", "z"}) {
    const TProgramRun run = ConvertDemo({"-q", "--mode", mode, "--verify"});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    // The outline's four edges and one segment per copper run, in either mode.
    EXPECT_EQ(run.Out, "geprüft: 709 Zeilen, 2760 Segmente, keine Abweichung\n") << mode;
  }
}

// Every profile's program passes the check in both modes, and the estimate
// counts its 5 s pause in the unit of the firmware it names: seconds on grbl
// and LinuxCNC, milliseconds on Marlin; in Z mode the spindle's 2 s of
// spin-up as well.
TEST_F(ReplayCliTest, EveryProfilesProgramPassesTheCheckAndIsTimedByItsFirmware) {
  for (const std::string controller : {"grbl", "marlin", "linuxcnc"}) {
    for (const std::string mode : {"laser", "z"}) {
      SCOPED_TRACE(controller + " " + mode);
      const TProgramRun run = ConvertDemo({"-q", "--controller", controller, "--mode", mode, "--verify"});
      EXPECT_EQ(run.ExitStatus, 0) << run.Err;
      EXPECT_TRUE(run.Out.ends_with(", keine Abweichung\n")) << run.Out;
      const TProgramRun estimate = Cli({"--estimate", "demo.gcode", "--controller", controller});
      EXPECT_EQ(estimate.ExitStatus, 0) << estimate.Err;
      const std::string pauses = mode == "z" ? "0:00:07 (7.0 s)" : "0:00:05 (5.0 s)";
      EXPECT_NE(estimate.Out.find("\n  Pausen (G4)                 " + pauses + "\n"), std::string::npos) << estimate.Out;
    }
  }
}

// A profile's mill program read back is proven at its cut depth, the given
// one too; edited to cut above that depth, it works no copper cell.
TEST_F(ReplayCliTest, MillProgramIsProvenAtItsCutDepth) {
  for (const std::string depth : {"-0.05", "-0,1"}) {
    SCOPED_TRACE(depth);
    const std::vector<std::string> mill = {"--controller", "linuxcnc", "--mode", "z", "--cut-depth", depth};
    std::vector<std::string> written = {"-q", "--verify"};
    written.insert(written.end(), mill.begin(), mill.end());
    const TProgramRun run = ConvertDemo(written);
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_TRUE(run.Out.ends_with(", keine Abweichung\n")) << run.Out;

    std::string program = ReadFileBytes(folder_.File("demo.gcode"));
    const std::string cut = depth == "-0.05" ? "Z-0.05 " : "Z-0.1 ";
    ASSERT_NE(program.find(cut), std::string::npos);
    for (std::size_t at = program.find(cut); at != std::string::npos; at = program.find(cut, at))
      program.replace(at, cut.size(), "Z-0.03 ");
    WriteFileBytes(folder_.File("edited.gcode"), program);
    std::vector<std::string> replay = {"-p", kDemo + "/Parameter.ini", "--replay", "edited.gcode", "--verify"};
    replay.insert(replay.end(), mill.begin(), mill.end());
    replay.push_back(kDemo + "/PCB-Demo.bmp");
    const TProgramRun edited = Cli(replay);
    EXPECT_EQ(edited.ExitStatus, 1) << edited.Out << edited.Err;
  }
}

// Isolation rings: --verify after writing and on a program read back give
// the same proof; read back with a wider beam than it was written for, the
// check finds the copper such a beam would burn.
TEST_F(ReplayCliTest, RingProgramIsProvenAfterWritingAndReadBack) {
  const std::string isolated =
      "geprüft: 3669 Segmente, 7 Kupferflächen, Strahlbreite 0.1 mm: volle Isolation, keine bearbeitete Kupferzelle\n";
  const TProgramRun written = ConvertDemo({"-q", "--isolation", "2", "--verify"});
  EXPECT_EQ(written.ExitStatus, 0) << written.Err;
  EXPECT_EQ(written.Out, isolated);
  const std::vector<std::string> replay = {"-p", kDemo + "/Parameter.ini", "--replay", "demo.gcode", "--verify",
                                           "--isolation", "2"};
  auto replayed = [&](const std::string& beam) {
    std::vector<std::string> arguments = replay;
    arguments.insert(arguments.end(), {"--beam", beam, kDemo + "/PCB-Demo.bmp"});
    return Cli(arguments);
  };
  const TProgramRun same = replayed("0.1");
  EXPECT_EQ(same.ExitStatus, 0) << same.Err;
  EXPECT_EQ(same.Out, isolated);
  const TProgramRun wider = replayed("0,15");
  EXPECT_EQ(wider.ExitStatus, 1);
  EXPECT_EQ(wider.Out.rfind("geprüft: 3669 Segmente, 7 Kupferflächen, Strahlbreite 0.15 mm: 11108 bearbeitete "
                            "Kupferzellen, 0 Paare von Kupferflächen nicht getrennt:\n  Kupfer bearbeitet: x ",
                            0),
            0u)
      << wider.Out;
}

// Copper closer than the beam refuses the run and writes nothing; accepted,
// the rings are written with a warning and the check names the pairs left joined.
TEST_F(ReplayCliTest, NarrowGapsAreRefusedOrNamed) {
  const TProgramRun refused = ConvertDemo({"-q", "--isolation", "2", "--beam", "0.3"});
  EXPECT_EQ(refused.ExitStatus, 1);
  EXPECT_EQ(refused.Err.rfind("Isolation: 2 Paare von Kupferflächen liegen enger als die Strahlbreite 0.3 mm", 0), 0u)
      << refused.Err;
  EXPECT_FALSE(std::filesystem::exists(folder_.File("demo.gcode")));

  const TProgramRun accepted = ConvertDemo({"-q", "--isolation", "2", "--beam", "0.3", "--accept-narrow-gaps", "--verify"});
  EXPECT_EQ(accepted.ExitStatus, 1);
  EXPECT_EQ(accepted.Err.rfind("Warnung: Isolation: 2 Paare", 0), 0u) << accepted.Err;
  // Of the two pairs found beforehand, the rings part one on the cells: the
  // gaps are measured between cell squares, the proof counts cell centres.
  EXPECT_NE(accepted.Out.find(": 0 bearbeitete Kupferzellen, 1 Paar von Kupferflächen nicht getrennt:\n"),
            std::string::npos)
      << accepted.Out;
  EXPECT_NE(accepted.Out.find("  nicht getrennt: x 21.654 y 17.843 (Spalte 511, Zeile 421) und x 21.823 y 17.886 "
                              "(Spalte 515, Zeile 422), Lücke 0.127 mm, enger als die Strahlbreite\n"),
            std::string::npos)
      << accepted.Out;
}

// A bad isolation value is refused as the other values are: from an option
// as a usage error, from the parameter file before anything is written.
TEST_F(ReplayCliTest, BadIsolationValuesAreRefused) {
  const TProgramRun option = ConvertDemo({"-q", "--beam", "viel"});
  EXPECT_EQ(option.ExitStatus, 2);
  EXPECT_EQ(option.Err,
            "leiterbahn-cli: --beam \"viel\" ist nicht erlaubt; erlaubt ist eine Breite in mm größer als 0 und bis 10, "
            "etwa 0.1 oder 0,2\nMehr dazu: leiterbahn-cli --help\n");
  WriteFileBytes(folder_.File("iso.ini"), ReadFileBytes(kDemo + "/Parameter.ini") + "Isolation: -1\r\n");
  const TProgramRun file = Cli({"-q", "-p", "iso.ini", "-o", "demo.gcode", kDemo + "/PCB-Demo.bmp"});
  EXPECT_EQ(file.ExitStatus, 1);
  EXPECT_EQ(file.Err,
            "Isolation \"-1\" ist nicht erlaubt; erlaubt ist die Zahl der Ringe, eine ganze Zahl von 0 bis 20 (0: "
            "Raster)\n");
  EXPECT_FALSE(std::filesystem::exists(folder_.File("demo.gcode")));
}

TEST_F(ReplayCliTest, ChangedProgramFailsNamingItsLine) {
  ASSERT_EQ(ConvertDemo({"-q"}).ExitStatus, 0);
  std::string program = ReadFileBytes(folder_.File("demo.gcode"));
  // The first copper segment of the raster ends 1 mm further.
  const std::size_t on = program.find("M3 S", program.find("G4 P5000"));
  const std::size_t xLine = program.find("\r\n", on) + 2;
  const std::size_t lineEnd = program.find(" F", xLine);
  const double x = std::stod(program.substr(xLine + 5, lineEnd - xLine - 5));
  program.replace(xLine, lineEnd - xLine, "G01 X" + std::to_string(x + 1));
  WriteFileBytes(folder_.File("changed.gcode"), program);
  std::size_t lineNumber = 1;
  for (std::size_t i = 0; i < xLine; ++i) lineNumber += program[i] == '\n';

  const TProgramRun run = Cli({"-p", kDemo + "/Parameter.ini", "--replay", "changed.gcode", "--verify",
                               kDemo + "/PCB-Demo.bmp"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Out.rfind("geprüft: 709 Zeilen, 2760 Segmente, 1 Abweichung:\n  Bildzeile ", 0), 0u) << run.Out;
  EXPECT_NE(run.Out.find("erwartet frei, bearbeitet ja, G-Code-Zeile " + std::to_string(lineNumber) + "\n"),
            std::string::npos)
      << run.Out;
}

TEST_F(ReplayCliTest, BackplotHasOneCellPerPixelAndTheResolution) {
  const TProgramRun run = ConvertDemo({"-q", "--backplot", "plot.png", "--backplot-travel"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  const TPngHead head = ReadPngHead(ReadFileBytes(folder_.File("plot.png")));
  // 945 x 710 cells and 49 cells (2 mm and one more) on every side at 600 dpi.
  EXPECT_EQ(head.Width, 945u + 2 * 49);
  EXPECT_EQ(head.Height, 710u + 2 * 49);
  EXPECT_EQ(head.PerMetreX, 23622u);  // 600 dpi
  EXPECT_EQ(head.PerMetreY, 23622u);
}

TEST_F(ReplayCliTest, ReplayDrawsAProgramWithoutPicture) {
  WriteFileBytes(folder_.File("other.nc"), "G21 G90\nG0 X10 Y10\nM3 S1000\nG1 X20 F600\nG1 Y15 S500\nM5\n");
  const TProgramRun run = Cli({"--replay", "other.nc", "--backplot", "other.png", "--pitch", "0,5"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  const TPngHead head = ReadPngHead(ReadFileBytes(folder_.File("other.png")));
  EXPECT_EQ(head.Width, 29u);   // 10 mm and 2 mm either side at 0.5 mm, and one cell
  EXPECT_EQ(head.Height, 19u);
  EXPECT_EQ(head.PerMetreX, 2000u);
}

// grbl and Marlin end a line at a CR alone: the check, the estimate and the
// back-plot read such a program as the machine does, and find its burn.
TEST_F(ReplayCliTest, ProgramWithCarriageReturnsIsReadAsTheMachineReadsIt) {
  TBitmap24 white(100, 50);  // 10 mm x 5 mm from the demo's offsets X10 Y10
  white.Fill(TPixel::White());
  SaveBitmap24(folder_.File("white.bmp"), white, 10000);
  WriteFileBytes(folder_.File("cr.gcode"), "G21\rG90\rG0 X10 Y12 F3000\rM3 S255\rG1 X18 F1200\rM5\r");

  const TProgramRun verify =
      Cli({"-p", kDemo + "/Parameter.ini", "--replay", "cr.gcode", "--verify", "white.bmp"});
  EXPECT_EQ(verify.ExitStatus, 1) << verify.Err;
  EXPECT_EQ(verify.Out.rfind("geprüft: 50 Zeilen, 1 Segmente, 1 Abweichung:\n  Bildzeile 21 (Y12.00), ", 0), 0u)
      << verify.Out;
  EXPECT_NE(verify.Out.find("erwartet frei, bearbeitet ja, G-Code-Zeile 5\n"), std::string::npos) << verify.Out;

  const TProgramRun estimate = Cli({"--estimate", "cr.gcode"});
  EXPECT_EQ(estimate.ExitStatus, 0) << estimate.Err;
  EXPECT_EQ(estimate.Out.rfind("cr.gcode: 6 Zeilen, 2 Bewegungen\n", 0), 0u) << estimate.Out;
}

// A laser-off command holding a CR would switch the laser on again on every
// free run: the run is refused before anything is written.
TEST_F(ReplayCliTest, CommandWithACarriageReturnIsRefusedNamingItsKey) {
  const TProgramRun run = ConvertDemo({"--laser-off", "M5 ;aus\rM3 S255", "--verify"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err,
            "Laser-aus Kommando enthält an Stelle 8 das Steuerzeichen 0x0D, an dem die Steuerung die Zeile beendet "
            "oder abbricht; ein Kommando muss eine Zeile bleiben.\n");
  EXPECT_FALSE(std::filesystem::exists(folder_.File("demo.gcode")));
}

// A time beyond whole seconds shows its hours in plain digits, a time beyond
// 10^18 hours only that it is longer.
TEST_F(ReplayCliTest, VeryLongEstimateShowsWholeHoursWithoutExponent) {
  struct TCase {
    const char* Program;
    const char* Time;
  };
  // 10^19 mm at 1 mm/min: 6 * 10^20 s; 10^300 mm: beyond the cap.
  const TCase cases[] = {
      {"G1 X10000000000000000000 F1\n", "Maschinenzeit etwa 166666666666666656:00:00 mit Beschleunigung und Stopps\n"},
      {"G1 X1000000000000000000000000000000 F1\n",
       "Maschinenzeit etwa mehr als 999999999999999999:00:00 mit Beschleunigung und Stopps\n"},
  };
  for (const TCase& c : cases) {
    WriteFileBytes(folder_.File("long.gcode"), c.Program);
    const TProgramRun run = Cli({"--estimate", "long.gcode"});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_NE(run.Out.find(c.Time), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find('E'), std::string::npos) << run.Out;
  }
}

struct TFailure {
  const char* Name;
  std::vector<std::string> Arguments;
  int ExitStatus;
  const char* Err;
};

class ReplayCliFailureTest : public testing::TestWithParam<TFailure> {};

TEST_P(ReplayCliFailureTest, ReportsInGerman) {
  TTempFolder folder;
  WriteFileBytes(folder.File("cut.gcode"), "G21\nG1 X10 F100\nG1 Y");
  WriteFileBytes(folder.File("arc.gcode"), "G21\nG2 X10 Y10 I5\n");
  WriteFileBytes(folder.File("binary.gcode"), std::string("BM\0\0\x36\0\0\0", 8) + std::string(3 << 20, '\xff'));
  const TProgramRun run = RunProgram(kCli, GetParam().Arguments, folder.Path());
  EXPECT_EQ(run.ExitStatus, GetParam().ExitStatus);
  EXPECT_EQ(run.Err, GetParam().Err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayCliFailureTest,
    testing::Values(
        TFailure{"Missing", {"--replay", "missing.gcode", "--backplot", "x.png"}, 1,
                 "Das Programm missing.gcode lässt sich nicht lesen: File not found.\n"},
        TFailure{"EndsMidWord", {"--replay", "cut.gcode", "--backplot", "x.png"}, 1,
                 "Zeile 3: nach Y fehlt eine Zahl.\n"},
        TFailure{"Arc", {"--replay", "arc.gcode", "--backplot", "x.png"}, 1,
                 "Zeile 2: G2 (Kreisbogen) wird nicht unterstützt.\n"},
        TFailure{"Binary", {"--replay", "binary.gcode", "--backplot", "x.png"}, 1,
                 "Zeile 1: Steuer- oder Sonderzeichen 0x00, keine G-Code-Textdatei.\n"},
        TFailure{"NothingToDo", {"--replay", "cut.gcode"}, 2,
                 "leiterbahn-cli: --replay braucht --backplot oder --verify\nMehr dazu: leiterbahn-cli --help\n"},
        TFailure{"VerifyWithoutPicture", {"--replay", "cut.gcode", "--verify"}, 2,
                 "leiterbahn-cli: kein Bild angegeben\nMehr dazu: leiterbahn-cli --help\n"},
        TFailure{"PitchWithoutReplay", {"--pitch", "0.1", "a.bmp"}, 2,
                 "leiterbahn-cli: --pitch gilt nur mit --replay\nMehr dazu: leiterbahn-cli --help\n"},
        TFailure{"BadPitch", {"--replay", "cut.gcode", "--backplot", "x.png", "--pitch", "0"}, 2,
                 "leiterbahn-cli: ungültiger Zellabstand: 0 (mm über 0, zum Beispiel 0.1)\n"
                 "Mehr dazu: leiterbahn-cli --help\n"},
        TFailure{"TravelWithoutBackplot", {"--backplot-travel", "a.bmp"}, 2,
                 "leiterbahn-cli: --backplot-travel gilt nur mit --backplot\nMehr dazu: leiterbahn-cli --help\n"},
        TFailure{"OutputNotAFile", {"-q", "-o", "/dev/null", "--verify", LEITERBAHN_DEMO_DIR "/PCB-Demo.bmp",
                                    "-p", LEITERBAHN_DEMO_DIR "/Parameter.ini"}, 1,
                 "--verify und --backplot lesen das Programm wieder ein; /dev/null ist keine Datei, die sich "
                 "wieder lesen lässt.\n"}),
    [](const testing::TestParamInfo<TFailure>& info) { return std::string(info.param.Name); });

TEST(ReplayCliPngTest, UnwritableBackplotNamesThePicture) {
  TTempFolder folder;
  WriteFileBytes(folder.File("ok.gcode"), "G1 X10 F100\n");
  const TProgramRun run = RunProgram(kCli, {"--replay", "ok.gcode", "--backplot", "no/x.png"}, folder.Path());
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Err, "Die Rückzeichnung no/x.png lässt sich nicht schreiben: Invalid filename.\n");
}

}  // namespace
}  // namespace leiterbahn

// Tests of leiterbahn-cli that run the built program. The reference for
// every output is Generate called on the job that the window builds after
// start-up, "BMP Laden" and its picture buttons.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "picture/bmp_reader.h"
#include "picture/bmp_writer.h"
#include "cli/run_program.h"
#include "picture/flip_rotate.h"
#include "raster/gcode_generator.h"
#include "job/parameter_file.h"
#include "picture/invert_bitmap.h"
#include "pcb_drawing.h"
#include "picture/picture_loader.h"
#include "support/machine_value_job.h"
#include "support/temp_folder.h"

namespace leiterbahn {
namespace {

using testing_support::ReadFileBytes;
using testing_support::RunProgram;
using testing_support::TProgramRun;
using testing_support::TTempFolder;
using testing_support::WriteFileBytes;

// The built converter's path comes from the build as a macro; every run below starts this program.
const std::string kCli = LEITERBAHN_CLI_PATH;
// 300 dots per inch over 0.0254 m per inch is 11811.02, rounded to whole pixels per metre as the
// BMP field holds them.
constexpr std::int32_t k300Dpi = 11811;  // pixels per metre

// Every line ends with CR LF, the last one too, as in the parameter files the window writes.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Twelve lines, the first a comment. WindowJob hands MachineValueJob the same texts, so a change
// here must be made there too, or every comparison with the window's program fails. Tests that
// append keys rely on these twelve lines coming first.
const std::string kParameterFile = CrLf({
    "; Maschine im Test",
    "Lasergeschwindigkeit: 25",
    "Eilganggeschwindigkeit: 60",
    "Z-Geschwindigkeit: 4",
    "RGB-Summenfilter: 128",
    "Laser-ein Kommando: M3 S200",
    "Laser-aus Kommando: M5",
    "X-Offset: 12",
    "Y-Offset: 7",
    "Z-Offset: 15",
    "Max Acceleration: M201 X400 Y400",
    "Default Acceleration: M204 S400",
});

// The window's picture buttons, one letter each: i "Invertiere BMP",
// f "Spiegele BMP", r "Drehe BMP".
void PressPictureButtons(const std::string& buttons, TBitmap24& preview) {
  // Letters are applied in the order given, and any letter other than i, f and r is ignored.
  // Inverting works in place; flipping and turning return a new picture that replaces the preview.
  for (char button : buttons) {
    if (button == 'i') InvertBitmap(preview);
    if (button == 'f') preview = FlipReverse(true, false, preview);
    if (button == 'r') preview = Rotate90(90, preview);
  }
}

// What the window runs after start-up with kParameterFile, "BMP Laden" of
// the picture and the given buttons.
TGCodeJob WindowJob(const std::string& picture, const std::string& output, int unit = kUnitCm,
                    const std::string& buttons = "") {
  TPictureState state;
  // LoadPicture fills the preview and the scale for the given unit, as "BMP Laden" does in the
  // window.
  LoadPicture(picture, unit, state);
  PressPictureButtons(buttons, state.Preview);
  // The texts match kParameterFile line by line, so this job stands for a window that read that
  // file.
  TGCodeJob job = testing_support::MachineValueJob(output, {.OffsetX = "12",
                                                            .OffsetY = "7",
                                                            .OffsetZ = "15",
                                                            .LaserSpeed = "25",
                                                            .RapidSpeed = "60",
                                                            .ZSpeed = "4",
                                                            .LaserOn = "M3 S200",
                                                            .MaxAcceleration = "M201 X400 Y400",
                                                            .DefaultAcceleration = "M204 S400"});
  // The sizes are read after the buttons, so a turn swaps width and height; they must be read
  // before the preview is moved away.
  job.Width = state.Preview.Width();
  job.Height = state.Preview.Height();
  job.PitchX = state.Scale.PitchX;
  job.PitchY = state.Scale.PitchY;
  job.Picture = std::move(state.Preview);
  job.PictureLoaded = true;
  return job;
}

// Generate writes the file the job names, and its bytes are read back so tests compare whole
// files, line ends included.
std::string Generated(const TGCodeJob& job) {
  Generate(job, nullptr, nullptr);
  return ReadFileBytes(job.OutputFileName);
}

std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  // Relative names of everything below the folder, folders included, so a temporary file, a new
  // folder or a missing file each changes the set.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.insert(std::filesystem::relative(entry.path(), folder).string());
  return names;
}

// The bytes of every regular file in the folder (links are not followed).
std::map<std::string, std::string> ContentsIn(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // is_regular_file follows a link, so a link to a file would count without the is_symlink
    // check.
    if (entry.is_regular_file() && !entry.is_symlink())
      contents[std::filesystem::relative(entry.path(), folder).string()] = ReadFileBytes(entry.path().string());
  }
  return contents;
}

// A folder with Parameter.ini and board.bmp, a made-up board of 240 x 160
// pixels at 300 dpi.
class CliTest : public testing::Test {
 protected:
  CliTest() {
    // Both files are written afresh for each test. Seed 7 and the fixed size give every test the
    // same board, so the window's reference program is the same in each.
    WriteFileBytes(folder_.File("Parameter.ini"), kParameterFile);
    SaveBitmap24(Board(), demo::DrawPcbBoard(240, 160, 300, 7), k300Dpi);
  }

  std::string Board() const { return folder_.File("board.bmp"); }
  // A name of its own for the reference program, so Generate never overwrites a file the converter
  // wrote.
  std::string Reference() const { return folder_.File("reference.gcode"); }
  TProgramRun Run(const std::vector<std::string>& arguments) const {
    // The folder is the working directory, so relative names in the arguments, and the default
    // Parameter.ini, resolve there.
    return RunProgram(kCli, arguments, folder_.Path());
  }

  TTempFolder folder_;
};

TEST_F(CliTest, DefaultsWriteWhatTheWindowWritesAfterStartUp) {
  const TProgramRun run = Run({"board.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(run.Out.rfind("board.gcode ausgegeben: ", 0), 0u) << run.Out;
  EXPECT_EQ(ReadFileBytes(folder_.File("board.gcode")), Generated(WindowJob(Board(), Reference())));
}

// ---- Each option against the window's control it stands for -------------

struct TOptionCase {
  const char* Name;
  std::vector<std::string> Arguments;
  // The change the option makes, applied to the window's job; the picture's path is there for
  // options that need the picture loaded again.
  void (*ChangeJob)(TGCodeJob& job, const std::string& picture);
  bool ChangesTheFile;  // false for an option that repeats a default
};

void PrintTo(const TOptionCase& c, std::ostream* os) { *os << c.Name; }

class CliOptionTest : public CliTest, public testing::WithParamInterface<TOptionCase> {};

TEST_P(CliOptionTest, ChangesWhatItsWindowControlChanges) {
  // The second Lasergeschwindigkeit line follows the first; the Params case expects 99, so the
  // later line of a file wins.
  WriteFileBytes(folder_.File("other.ini"), kParameterFile + "Lasergeschwindigkeit: 99\r\n");
  std::vector<std::string> arguments = GetParam().Arguments;
  // Appended after the case's own arguments, so every case writes out.gcode from board.bmp.
  arguments.insert(arguments.end(), {"-o", "out.gcode", "board.bmp"});
  const TProgramRun run = Run(arguments);
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;

  TGCodeJob job = WindowJob(Board(), Reference());
  // The defaults' program is made before ChangeJob, so the last check can tell whether the option
  // changed the file at all. Cases that repeat a default (cm, laser, classic) must leave it
  // unchanged.
  const std::string defaults = Generated(job);
  GetParam().ChangeJob(job, Board());
  const std::string written = ReadFileBytes(folder_.File("out.gcode"));
  EXPECT_EQ(written, Generated(job));
  EXPECT_EQ(written != defaults, GetParam().ChangesTheFile);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CliOptionTest,
    testing::Values(
        TOptionCase{"UnitMm", {"--unit", "mm"},
                    [](TGCodeJob& job, const std::string& picture) {
                      // The same picture loaded under mm; only its pitches differ from the cm job.
                      const TGCodeJob mm = WindowJob(picture, job.OutputFileName, kUnitMm);
                      job.PitchX = mm.PitchX;
                      job.PitchY = mm.PitchY;
                    },
                    true},
        TOptionCase{"UnitCm", {"--unit=cm"}, [](TGCodeJob&, const std::string&) {}, false},
        TOptionCase{"ModeZ", {"--mode", "z"}, [](TGCodeJob& job, const std::string&) { job.ToolMode = kToolModeZFeed; },
                    true},
        TOptionCase{"ModeLaser", {"--mode=laser"}, [](TGCodeJob&, const std::string&) {}, false},
        TOptionCase{"NoOutline", {"--no-outline"}, [](TGCodeJob& job, const std::string&) { job.Outline = false; },
                    true},
        TOptionCase{"NoPause", {"--no-pause"},
                    [](TGCodeJob& job, const std::string&) { job.PauseAfterOutline = false; }, true},
        TOptionCase{"NoHoming", {"--no-homing"}, [](TGCodeJob& job, const std::string&) { job.Homing = false; },
                    true},
        TOptionCase{"Params", {"-p", "other.ini"},
                    [](TGCodeJob& job, const std::string&) { job.LaserSpeedText = "99"; }, true},
        TOptionCase{"LaserSpeed", {"--laser-speed", "33"},
                    [](TGCodeJob& job, const std::string&) { job.LaserSpeedText = "33"; }, true},
        TOptionCase{"RapidSpeed", {"--rapid-speed=77"},
                    [](TGCodeJob& job, const std::string&) { job.RapidSpeedText = "77"; }, true},
        TOptionCase{"ZSpeed", {"--z-speed", "9"}, [](TGCodeJob& job, const std::string&) { job.ZSpeedText = "9"; },
                    true},
        TOptionCase{"Threshold", {"--threshold", "12 und mehr"},  // as typed: IntegerValue reads 12
                    [](TGCodeJob& job, const std::string&) { job.ThresholdText = "12 und mehr"; }, true},
        TOptionCase{"LaserOn", {"--laser-on", "M3 S1000"},
                    [](TGCodeJob& job, const std::string&) { job.LaserOnText = "M3 S1000"; }, true},
        TOptionCase{"LaserOff", {"--laser-off=M5 S0"},
                    [](TGCodeJob& job, const std::string&) { job.LaserOffText = "M5 S0"; }, true},
        TOptionCase{"OffsetX", {"--offset-x", "-5"},  // a value that begins with "-"
                    [](TGCodeJob& job, const std::string&) { job.OffsetXText = "-5"; }, true},
        TOptionCase{"OffsetY", {"--offset-y= 8"},  // the blank is kept
                    [](TGCodeJob& job, const std::string&) { job.OffsetYText = " 8"; }, true},
        TOptionCase{"OffsetZ", {"--offset-z", "3"}, [](TGCodeJob& job, const std::string&) { job.OffsetZText = "3"; },
                    true},
        TOptionCase{"MaxAccel", {"--max-accel", "M201 X900"},
                    [](TGCodeJob& job, const std::string&) { job.MaxAccelerationText = "M201 X900"; }, true},
        TOptionCase{"DefaultAccel", {"--default-accel=M204 S900"},
                    [](TGCodeJob& job, const std::string&) { job.DefaultAccelerationText = "M204 S900"; }, true},
        // ü, the euro sign, a stray byte, an overlong "\0", a surrogate, an emoji
        TOptionCase{"TypedTextAsLatin1",
                    {"--laser-on", "M3 ; an \xC3\xBC \xE2\x82\xAC \xFF \xC0\x80 \xED\xA0\x80 \xF0\x9F\x98\x80"},
                    [](TGCodeJob& job, const std::string&) { job.LaserOnText = "M3 ; an \xFC ? ? ?? ??? ?"; }, true},
        TOptionCase{"LaterOverrideWins", {"--laser-speed", "1", "--laser-speed=2"},
                    [](TGCodeJob& job, const std::string&) { job.LaserSpeedText = "2"; }, true},
        TOptionCase{"EmptyValue", {"--laser-off="}, [](TGCodeJob& job, const std::string&) { job.LaserOffText = ""; },
                    true},
        // Long and odd values are written by the same rules as short ones.
        TOptionCase{"LongCommand", {"--laser-on", "M3 S" + std::string(10000, '9')},
                    [](TGCodeJob& job, const std::string&) { job.LaserOnText = "M3 S" + std::string(10000, '9'); },
                    true},
        TOptionCase{"ControlCharacters", {"--laser-off", "M5 \x01\t\x7F"},
                    [](TGCodeJob& job, const std::string&) { job.LaserOffText = "M5 \x01\t\x7F"; }, true},
        TOptionCase{"BeyondThirtyTwoBits", {"--laser-speed", "99999999999", "--offset-x=-2147483649"},
                    [](TGCodeJob& job, const std::string&) {
                      // Texts beyond 32 bits go into the job as typed; how they are read is
                      // Generate's affair, and the converter must write the same bytes from them.
                      job.LaserSpeedText = "99999999999";
                      job.OffsetXText = "-2147483649";
                    },
                    true},
        TOptionCase{"EmptyThreshold", {"--threshold="}, [](TGCodeJob& job, const std::string&) { job.ThresholdText = ""; },
                    true},
        // The controller and the raster path.
        TOptionCase{"ControllerGrbl", {"--controller", "grbl"},
                    [](TGCodeJob& job, const std::string&) { job.ControllerText = "grbl"; }, true},
        TOptionCase{"ControllerClassic", {"--controller=classic"}, [](TGCodeJob&, const std::string&) {}, false},
        TOptionCase{"LaserPower", {"--controller", "marlin", "--laser-power", "0.8"},
                    [](TGCodeJob& job, const std::string&) {
                      job.ControllerText = "marlin";
                      job.LaserPowerText = "0.8";
                    },
                    true},
        TOptionCase{"ControllerLinuxCnc", {"--controller", "LinuxCNC"},
                    [](TGCodeJob& job, const std::string&) { job.ControllerText = "LinuxCNC"; }, true},
        TOptionCase{"LaserPowerPercent", {"--controller", "grbl", "--laser-power", "80 %"},
                    [](TGCodeJob& job, const std::string&) {
                      job.ControllerText = "grbl";
                      job.LaserPowerText = "80 %";
                    },
                    true},
        TOptionCase{"MaxPower", {"--controller", "grbl", "--max-power", "255", "--laser-power=80%"},
                    [](TGCodeJob& job, const std::string&) {
                      job.ControllerText = "grbl";
                      job.MaxPowerText = "255";
                      job.LaserPowerText = "80%";
                    },
                    true},
        TOptionCase{"Bidirectional", {"--bidirectional"},
                    [](TGCodeJob& job, const std::string&) { job.BidirectionalText = "ja"; }, true},
        TOptionCase{"Trim", {"--trim"}, [](TGCodeJob& job, const std::string&) { job.TrimText = "ja"; }, true},
        TOptionCase{"RapidGap", {"--rapid-gap", "2,5"},
                    [](TGCodeJob& job, const std::string&) { job.RapidGapText = "2,5"; }, true},
        TOptionCase{"Overscan", {"--overscan=1.5"},
                    [](TGCodeJob& job, const std::string&) { job.OverscanText = "1.5"; }, true},
        TOptionCase{"Mirror", {"--controller", "grbl", "--mirror"},
                    [](TGCodeJob& job, const std::string&) {
                      job.ControllerText = "grbl";
                      job.MirrorText = "ja";
                    },
                    true},
        TOptionCase{"OrderRows", {"--controller", "grbl", "--order", "rows"},
                    [](TGCodeJob& job, const std::string&) {
                      job.ControllerText = "grbl";
                      // The option's English word becomes the file's German word: rows is "Zeilen"
                      // here, and bands is "Baender" in the next case.
                      job.OrderText = "Zeilen";
                    },
                    true},
        TOptionCase{"OrderBands", {"--order", "bands", "--controller", "marlin"},
                    [](TGCodeJob& job, const std::string&) {
                      job.ControllerText = "marlin";
                      job.OrderText = "Baender";
                    },
                    true},
        TOptionCase{"Bridge", {"--controller", "grbl", "--bridge", "0,25"},
                    [](TGCodeJob& job, const std::string&) {
                      job.ControllerText = "grbl";
                      job.BridgeText = "0,25";
                    },
                    true},
        TOptionCase{"LineInterval", {"--controller", "grbl", "--line-interval", "0,2"},
                    [](TGCodeJob& job, const std::string&) {
                      job.ControllerText = "grbl";
                      job.LineIntervalText = "0,2";
                    },
                    true}),
    [](const testing::TestParamInfo<TOptionCase>& info) { return std::string(info.param.Name); });

TEST_F(CliTest, ControllerOptionsBeatTheFile) {
  // The file names marlin, a gap of 4 and no trimming. The options replace the controller and the
  // trimming; the gap is not given, so the file's 4 stays.
  WriteFileBytes(folder_.File("Parameter.ini"),
                 kParameterFile + "Steuerung: marlin\r\nEilgang ab Luecke: 4\r\nZeilen kuerzen: nein\r\n");
  const TProgramRun run = Run({"-q", "--controller", "grbl", "--trim", "-o", "out.gcode", "board.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  TGCodeJob job = WindowJob(Board(), Reference());
  job.ControllerText = "grbl";
  job.RapidGapText = "4";  // from the file
  job.TrimText = "ja";
  EXPECT_EQ(ReadFileBytes(folder_.File("out.gcode")), Generated(job));
}

// The mirror comes from the file as well, and --mirror follows a profile
// the file names; a profile's program checks out mirrored.
TEST_F(CliTest, MirrorFromTheFileOrTheOption) {
  // The key's leading blank and the value's trailing blank are dropped, while the value keeps its
  // case, as MirrorText "JA" shows. The program must also pass --verify, which counts the board's
  // 160 picture rows.
  WriteFileBytes(folder_.File("Parameter.ini"), kParameterFile + "Steuerung: marlin\r\n Spiegeln: JA \r\n");
  const TProgramRun fromFile = Run({"-q", "--verify", "-o", "file.gcode", "board.bmp"});
  ASSERT_EQ(fromFile.ExitStatus, 0) << fromFile.Err;
  EXPECT_EQ(fromFile.Out.rfind("geprüft: 160 Zeilen, ", 0), 0u) << fromFile.Out;
  TGCodeJob job = WindowJob(Board(), Reference());
  job.ControllerText = "marlin";
  job.MirrorText = "JA";
  EXPECT_EQ(ReadFileBytes(folder_.File("file.gcode")), Generated(job));

  WriteFileBytes(folder_.File("Parameter.ini"), kParameterFile + "Steuerung: marlin\r\n");
  // The same profile without the key, with --mirror instead, must give the same bytes as the
  // file's key.
  const TProgramRun fromOption = Run({"-q", "--mirror", "-o", "option.gcode", "board.bmp"});
  ASSERT_EQ(fromOption.ExitStatus, 0) << fromOption.Err;
  EXPECT_EQ(ReadFileBytes(folder_.File("option.gcode")), ReadFileBytes(folder_.File("file.gcode")));
}

// A power in percent is that share of the controller's maximum: grbl's $30
// of 1000 by default, Marlin's 255, or "Maximalleistung:".
TEST_F(CliTest, APowerInPercentIsAShareOfTheControllersMaximum) {
  struct TCase {
    std::vector<std::string> Arguments;
    const char* WorkingMove;
  };
  // Worked shares at 25 mm/s, F1500: grbl's 1000 × 80 % = S800, Marlin's 255 × 80 % = 204, 24000 ×
  // 12.5 % = 3000. LinuxCNC's 100 × 80 % = 80 is set with an M3 line of its own.
  const TCase cases[] = {
      {{"--controller", "grbl", "--laser-power", "80%"}, " S800 F1500\r\n"},
      {{"--controller", "marlin", "--laser-power", "80 %"}, " S204 F1500\r\n"},
      {{"--controller", "grbl", "--max-power", "24000", "--laser-power", "12,5%"}, " S3000 F1500\r\n"},
      {{"--controller", "linuxcnc", "--max-power", "100", "--laser-power", "80 %"}, "\r\nM3 S80\r\n"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> arguments = c.Arguments;
    arguments.insert(arguments.end(), {"-q", "-o", "out.gcode", "board.bmp"});
    // The trace names the controller and the value that follows it.
    SCOPED_TRACE(arguments[1] + " " + arguments[3]);
    const TProgramRun run = Run(arguments);
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_NE(ReadFileBytes(folder_.File("out.gcode")).find(c.WorkingMove), std::string::npos);
  }
}

// A profile's plain S below its full power is named as the share it is, once
// the program is written; a share asked for, or full power, is not.
TEST_F(CliTest, APlainPowerBelowFullPowerIsNamedAsItsShare) {
  struct TCase {
    std::vector<std::string> Arguments;
    std::string Err;
  };
  // Worked shares: 200 of 1000 is 20 %, 255 of 1000 is 25,5 %, 128 of 255 is 50.196 %, shown with
  // one decimal as 50,2 %, and 200 of 400 is 50 %. The decimal comma is the note's own style.
  const TCase cases[] = {
      {{"--controller", "grbl"},
       "Hinweis: S200 sind bei grbl mit $30=1000 20 % Leistung; volle Leistung: --laser-power 100%\n"},
      {{"--controller", "grbl", "--laser-power", "255"},
       "Hinweis: S255 sind bei grbl mit $30=1000 25,5 % Leistung; volle Leistung: --laser-power 100%\n"},
      {{"--controller", "marlin", "--laser-power", "128"},
       "Hinweis: S128 sind bei Marlin mit der Maximalleistung 255 50,2 % Leistung; volle Leistung: --laser-power "
       "100%\n"},
      {{"--controller", "linuxcnc", "--max-power", "400"},
       "Hinweis: S200 sind bei LinuxCNC mit der Maximalleistung 400 50 % Leistung; volle Leistung: --laser-power "
       "100%\n"},
      {{"--controller", "grbl", "--laser-power", "80%"}, ""},
      {{"--controller", "grbl", "--laser-power", "1000"}, ""},
      {{"--controller", "marlin", "--laser-power", "255"}, ""},
      {{"--controller", "linuxcnc"}, ""},  // no maximum: no share
      {{"--controller", "grbl", "--mode", "z"}, ""},  // the M3 S of a Z tool is its spindle
      {{}, ""},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> arguments = c.Arguments;
    arguments.insert(arguments.end(), {"-q", "-o", "out.gcode", "board.bmp"});
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    const TProgramRun run = Run(arguments);
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_EQ(run.Err, c.Err);
  }
}

// The keys added later are read as users type them: without blanks around
// the value, the words in either case.
TEST_F(CliTest, LaterKeysAreReadAsTyped) {
  // Leading blanks, no blank after the colon and an upper-case value still set grbl. "Ja" gives
  // the same program as "ja". The line behind ";" is a comment, so trimming stays off.
  WriteFileBytes(folder_.File("Parameter.ini"),
                 kParameterFile + "  Steuerung:GRBL \r\nBeidseitig scannen:  Ja\r\n; Zeilen kuerzen: ja\r\n");
  const TProgramRun run = Run({"-q", "-o", "out.gcode", "board.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  // The file's M3 S200 is a fifth of grbl's full power, which is said.
  EXPECT_EQ(run.Err, "Hinweis: S200 sind bei grbl mit $30=1000 20 % Leistung; volle Leistung: --laser-power 100%\n");
  TGCodeJob job = WindowJob(Board(), Reference());
  job.ControllerText = "grbl";
  job.BidirectionalText = "ja";
  EXPECT_EQ(ReadFileBytes(folder_.File("out.gcode")), Generated(job));
}

// What the converter reads otherwise than it stands is said on standard
// error, naming the option or key, the text and the value used; the program
// is the one the same texts always gave.
struct TWarningCase {
  const char* Name;
  std::vector<std::string> Arguments;
  std::string FileTail;  // lines after kParameterFile
  // The texts as given; the program must equal the one the window writes from them.
  void (*ChangeJob)(TGCodeJob& job);
  const char* Err;
};

void PrintTo(const TWarningCase& c, std::ostream* os) { *os << c.Name; }

class CliWarningTest : public CliTest, public testing::WithParamInterface<TWarningCase> {};

// A warning changes neither the exit status nor the program: the job holds the raw texts, and the
// converter's bytes must match what the window writes from them.
TEST_P(CliWarningTest, NamesTheValueAndWritesTheProgramAsBefore) {
  WriteFileBytes(folder_.File("Parameter.ini"), kParameterFile + GetParam().FileTail);
  std::vector<std::string> arguments = GetParam().Arguments;
  arguments.insert(arguments.end(), {"-q", "-o", "out.gcode", "board.bmp"});
  const TProgramRun run = Run(arguments);
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  EXPECT_EQ(run.Err, GetParam().Err);
  TGCodeJob job = WindowJob(Board(), Reference());
  GetParam().ChangeJob(job);
  EXPECT_EQ(ReadFileBytes(folder_.File("out.gcode")), Generated(job));
}

INSTANTIATE_TEST_SUITE_P(
    Warnings, CliWarningTest,
    testing::Values(
        TWarningCase{"FractionHexAndLostSign",
                     {"--laser-speed", "12,5", "--offset-x", "-10.5", "--threshold", "x"},
                     "",
                     [](TGCodeJob& job) {
                       // The warnings follow a fixed order of the keys, not the order of the
                       // arguments: the threshold's comes before the X offset's.
                       job.LaserSpeedText = "12,5";
                       job.OffsetXText = "-10.5";
                       job.ThresholdText = "x";
                     },
                     "Warnung: --laser-speed \"12,5\" wird als 12 gelesen: die Stellen nach dem Komma fallen weg\n"
                     "Warnung: --threshold \"x\" wird als 0 gelesen: nach \"$\", \"x\" oder \"0x\" stehen "
                     "Hexadezimalziffern\n"
                     "Warnung: --offset-x \"-10.5\" wird als 10 gelesen: die Stellen nach dem Komma fallen weg und mit "
                     "ihnen das Vorzeichen\n"},
        TWarningCase{"WrappedAndExponentInTheFile",
                     {},
                     "X-Offset: 99999999999999999999\r\nEilganggeschwindigkeit: 1e5\r\n",
                     [](TGCodeJob& job) {
                       // 99999999999999999999 is 10^20 − 1, which modulo 2^32 is 1661992959, the
                       // value the warning names. The tail's X-Offset line comes after the file's
                       // own "X-Offset: 12" and replaces it.
                       job.OffsetXText = "99999999999999999999";
                       job.RapidSpeedText = "1e5";
                     },
                     "Warnung: Eilganggeschwindigkeit \"1e5\" wird als 1 gelesen: ein Exponent wird nicht gelesen\n"
                     "Warnung: X-Offset \"99999999999999999999\" wird als 1661992959 gelesen: die Zahl passt nicht in "
                     "32 Bit und läuft über\n"},
        TWarningCase{"SignLostAndNoNumber",
                     {"--offset-y=-5 mm", "--z-speed", "schnell"},
                     "",
                     [](TGCodeJob& job) {
                       // "-5 mm" loses its sign to the blank and unit after the number, and
                       // "schnell" begins with no digit, so it reads 0.
                       job.OffsetYText = "-5 mm";
                       job.ZSpeedText = "schnell";
                     },
                     "Warnung: --z-speed \"schnell\" wird als 0 gelesen: der Text beginnt mit keiner Zahl\n"
                     "Warnung: --offset-y \"-5 mm\" wird als 5 gelesen: ein Zeichen nach der Zahl nimmt ihr das "
                     "Vorzeichen\n"},
        TWarningCase{"LinesThatResembleAKey",
                     {},
                     "steuerung: grbl\r\nUeberlauf : 2\r\n; Steuerung: marlin\r\n",
                     [](TGCodeJob&) {},
                     "Warnung: Parameterdatei Parameter.ini, Zeile 13: \"steuerung: grbl\" setzt keinen Wert und wird "
                     "übergangen; gemeint ist wohl \"Steuerung:\"\n"
                     "Warnung: Parameterdatei Parameter.ini, Zeile 14: \"Ueberlauf : 2\" setzt keinen Wert und wird "
                     "übergangen; gemeint ist wohl \"Ueberlauf:\"\n"}),
    [](const testing::TestParamInfo<TWarningCase>& info) { return std::string(info.param.Name); });

// ---- Transforms ------------------------------------------------------------

struct TTransformCase {
  std::vector<std::string> Arguments;
  std::string Buttons;
};

void PrintTo(const TTransformCase& c, std::ostream* os) { *os << c.Buttons; }

class CliTransformTest : public CliTest, public testing::WithParamInterface<TTransformCase> {};

// Each option acts as the button of the same letter, pressed in the order the options are given.
TEST_P(CliTransformTest, ActLikeTheWindowsButtonsInTheOrderGiven) {
  std::vector<std::string> arguments = GetParam().Arguments;
  arguments.insert(arguments.end(), {"-q", "-o", "out.gcode", "board.bmp"});
  const TProgramRun run = Run(arguments);
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  EXPECT_EQ(ReadFileBytes(folder_.File("out.gcode")),
            Generated(WindowJob(Board(), Reference(), kUnitCm, GetParam().Buttons)));
}

INSTANTIATE_TEST_SUITE_P(Transforms, CliTransformTest,
                         testing::Values(TTransformCase{{"--invert"}, "i"}, TTransformCase{{"--flip"}, "f"},
                                         TTransformCase{{"--rotate"}, "r"},
                                         TTransformCase{{"--rotate", "--flip"}, "rf"},
                                         TTransformCase{{"--flip", "--rotate"}, "fr"},
                                         TTransformCase{{"--rotate", "--invert", "--rotate", "--rotate", "--flip"},
                                                        "rirrf"}));

TEST_F(CliTest, TheOrderOfTransformsMatters) {
  // The board is not symmetric, so turning then flipping and flipping then turning give different
  // programs.
  ASSERT_EQ(Run({"-q", "--rotate", "--flip", "-o", "rf.gcode", "board.bmp"}).ExitStatus, 0);
  ASSERT_EQ(Run({"-q", "--flip", "--rotate", "-o", "fr.gcode", "board.bmp"}).ExitStatus, 0);
  EXPECT_NE(ReadFileBytes(folder_.File("rf.gcode")), ReadFileBytes(folder_.File("fr.gcode")));
}

// Each channel anywhere from 0 to 255, so that every threshold splits the
// pixels, the inverted picture's classes unlike the plain ones negated.
TBitmap24 RandomColours(std::int32_t width, std::int32_t height) {
  // A fixed seed, so the picture is the same in every run.
  std::mt19937 random(17);
  TBitmap24 picture(width, height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      picture.SetPixel(x, y,
                       TPixel::FromRgb(static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                       static_cast<std::uint8_t>(random())));
  return picture;
}

// The converter turns, flips and inverts classes, read under the inverted
// rule after an odd number of inverts; the window inverts, turns and flips
// pixels. Thresholds beyond 1 ... 255 and one that is no number (0) too.
TEST_F(CliTest, TransformsAtEveryThresholdActLikeTheWindowsButtons) {
  // 70 × 37 random colours at 300 dpi; every threshold then splits the pixels into both classes.
  SaveBitmap24(folder_.File("colours.bmp"), RandomColours(70, 37), k300Dpi);
  for (const std::string threshold : {"0", "1", "2", "128", "254", "255", "256", "-3", "x"}) {
    for (const std::string buttons : {"i", "ri", "iif", "irf"}) {
      // The threshold's text is passed as typed, out-of-range values and "x" included.
      std::vector<std::string> arguments{"-q", "--threshold", threshold, "-o", "out.gcode"};
      for (const char button : buttons)
        arguments.push_back(button == 'i' ? "--invert" : button == 'f' ? "--flip" : "--rotate");
      arguments.push_back("colours.bmp");
      const TProgramRun run = Run(arguments);
      ASSERT_EQ(run.ExitStatus, 0) << run.Err;
      TGCodeJob job = WindowJob(folder_.File("colours.bmp"), Reference(), kUnitCm, buttons);
      // Only the threshold text changes; the window's picture path (load, then buttons) stays the
      // same.
      job.ThresholdText = threshold;
      ASSERT_EQ(ReadFileBytes(folder_.File("out.gcode")), Generated(job))
          << "threshold " << threshold << ", buttons " << buttons;
    }
  }
}

// 62 bytes that declare 16 384 x 16 384 pixels of one bit and hold none: the
// rows read black, inverted white, and the run holds no more than their
// classes and the check's cells. Its program is that of as many free cells.
TEST_F(CliTest, TransformsAPictureItsFileCannotFillAsItsClasses) {
  constexpr std::int32_t kSide = 16384;
  std::string header = "BM";
  const auto put = [&header](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  // The file is 62 bytes long and its data start at byte 62, so no pixel byte follows the header:
  // 14 bytes of file header, 40 of info header, 8 of colour table.
  for (const std::uint32_t field : {62u, 0u, 62u}) put(field, 4);  // file size, reserved, data offset
  put(40, 4);                                                      // info header
  put(kSide, 4);
  put(kSide, 4);
  put(1, 2);  // planes
  put(1, 2);  // bits per pixel
  // No compression, no image size, 300 dpi both ways, two colours used, none marked important.
  for (const std::uint32_t field : {0u, 0u, std::uint32_t{k300Dpi}, std::uint32_t{k300Dpi}, 2u, 0u}) put(field, 4);
  // Colour table entries in blue, green, red, reserved order: black first, then white.
  put(0, 4);  // colour table: black, white
  put(0xFFFFFF, 4);
  ASSERT_EQ(header.size(), 62u);
  WriteFileBytes(folder_.File("huge.bmp"), header);
  // All three transforms and --verify on a picture of 268 million pixels, with no pixel data to
  // read.
  const TProgramRun run = Run({"-q", "--rotate", "--flip", "--invert", "--verify", "-o", "out.gcode", "huge.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;

  TGCodeJob job = WindowJob(Board(), Reference());
  TScaleInfo scale;
  // k300Dpi fits the 16-bit parameter, as 11811 is below 65536.
  ComputeScale(kSide, kSide, static_cast<std::uint16_t>(k300Dpi), kUnitCm, scale);
  job.Width = job.Height = kSide;
  job.PitchX = scale.PitchX;
  job.PitchY = scale.PitchY;
  // The expected picture has only free cells at threshold 128: the missing rows read black, and
  // the invert makes them white.
  job.Picture = TJobPicture::Classed(std::make_shared<const TClassedPicture>(kSide, kSide, TPixelClass::Free), 128);
  EXPECT_EQ(ReadFileBytes(folder_.File("out.gcode")), Generated(job));
}

TEST_F(CliTest, SavesThePictureAsItIsClassed) {
  // The saved picture is the window's preview after "Drehe BMP" then "Invertiere BMP".
  const TProgramRun run = Run({"-q", "--rotate", "--invert", "--save-picture", "seen.bmp", "board.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  const TLoadedBitmap seen = ReadBmpFile(folder_.File("seen.bmp"));
  EXPECT_EQ(seen.Picture, *WindowJob(Board(), Reference(), kUnitCm, "ri").Picture);
  EXPECT_EQ(seen.ResolutionField, k300Dpi);
  // Saving the picture does not replace the program: board.gcode is written as well.
  EXPECT_TRUE(std::filesystem::exists(folder_.File("board.gcode")));
}

// ---- Output names ----------------------------------------------------------

struct TOutputCase {
  std::vector<std::string> Arguments;
  const char* Written;
};

void PrintTo(const TOutputCase& c, std::ostream* os) { *os << c.Written; }

class CliOutputTest : public CliTest, public testing::WithParamInterface<TOutputCase> {};

TEST_P(CliOutputTest, GoesWhereTheOptionsSay) {
  // A folder name with a dot and a picture name without one test where the default output name
  // takes its ".gcode".
  std::filesystem::create_directories(folder_.Path() / "rev.2");
  std::filesystem::copy_file(Board(), folder_.Path() / "rev.2" / "board.bmp");
  std::filesystem::copy_file(Board(), folder_.Path() / "boardpic");
  const TProgramRun run = Run(GetParam().Arguments);
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  // Every spelling of the output name must give the window's program at the expected place.
  EXPECT_EQ(ReadFileBytes(folder_.File(GetParam().Written)), Generated(WindowJob(Board(), Reference())));
}

INSTANTIATE_TEST_SUITE_P(
    Names, CliOutputTest,
    testing::Values(TOutputCase{{"rev.2/board.bmp"}, "rev.2/board.gcode"},  // a dot in a folder does no harm
                    TOutputCase{{"boardpic"}, "boardpic.gcode"}, TOutputCase{{"-o", "x.gcode", "board.bmp"}, "x.gcode"},
                    TOutputCase{{"board.bmp", "--output=y.nc"}, "y.nc"}, TOutputCase{{"-oz.gcode", "board.bmp"}, "z.gcode"},
                    TOutputCase{{"-qo", "w.gcode", "board.bmp"}, "w.gcode"},
                    TOutputCase{{"--", "board.bmp"}, "board.gcode"}));

// ---- Summary, quiet --------------------------------------------------------

TEST(CliSummary, NamesTheFileItsLinesBytesPathsAndTime) {
  TTempFolder folder;
  WriteFileBytes(folder.File("Parameter.ini"), CrLf({"Lasergeschwindigkeit: 1", "Eilganggeschwindigkeit: 2",
                                                     "RGB-Summenfilter: 128", "Laser-ein Kommando: M3",
                                                     "Laser-aus Kommando: M5", "X-Offset: 0", "Y-Offset: 0"}));
  // 3 x 2 pixels at 254 dpi: 0.1 mm a pixel. Only pixel (1, 1) is copper.
  TBitmap24 picture(3, 2);
  picture.Fill(TPixel::White());
  picture.SetPixel(1, 1, TPixel::Black());
  // 10000 pixels per metre is 254 dpi.
  SaveBitmap24(folder.File("tiny.bmp"), picture, 10000);
  const TProgramRun run =
      RunProgram(kCli, {"--no-homing", "--no-outline", "-o", "tiny.gcode", "tiny.bmp"}, folder.Path());
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  // Line 1: M3, 0.2 mm on at F60; M5, 0.1 mm; the return 0.3 mm and 0.1 mm in
  // Y at F120. Line 2: 0.3 mm off, its return 0.3 and 0.1. Trailer: 0.2 mm
  // back at F120. 1.1 s in all. The M5 after the copper run stops the
  // machine; the M3 before it comes at rest.
  const std::string bytes = std::to_string(ReadFileBytes(folder.File("tiny.gcode")).size());
  // The byte count is taken from the file itself. The idle path adds up as 0.1 + 0.3 + 0.1 + 0.3 +
  // 0.3 + 0.1 + 0.2 = 1.40 mm, and the laser is on for 0.20 mm.
  EXPECT_EQ(run.Out, "tiny.gcode ausgegeben: 26 Zeilen, " + bytes +
                         " Bytes, Weg mit Laser ein 0.20 mm, Leerweg 1.40 mm, Maschinenzeit 0:00:01 (h:mm:ss)"
                         " bei den programmierten Vorschüben, etwa 0:00:01 mit Beschleunigung und 1 Stopp\n");
  EXPECT_EQ(run.Err, "");  // no progress bar: standard error is no terminal
}

// --order auto: the summary's last line and the raster's first comment
// name the plan chosen and the runner-up, each with its time.
TEST(CliSummary, TheOrderChosenByTheEstimateIsNamed) {
  TTempFolder folder;
  WriteFileBytes(folder.File("Parameter.ini"), CrLf({"Lasergeschwindigkeit: 20", "Eilganggeschwindigkeit: 50",
                                                     "RGB-Summenfilter: 128", "Laser-ein Kommando: M3 S255",
                                                     "Laser-aus Kommando: M5", "X-Offset: 0", "Y-Offset: 0"}));
  TBitmap24 picture(4, 3);
  // Black all over but one white pixel.
  picture.Fill(TPixel::Black());
  picture.SetPixel(1, 1, TPixel::White());
  SaveBitmap24(folder.File("pad.bmp"), picture, 10000);
  const TProgramRun run = RunProgram(
      kCli, {"--controller", "grbl", "--order", "auto", "--no-outline", "-o", "pad.gcode", "pad.bmp"}, folder.Path());
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  // The chosen plan's line must exist and name a runner-up after it; the program's comment must
  // name the plan as well.
  const std::size_t line = run.Out.find("\nReihenfolge automatisch: ");
  ASSERT_NE(line, std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(", die nächste: ", line), std::string::npos) << run.Out;
  EXPECT_NE(ReadFileBytes(folder.File("pad.gcode")).find("; Reihenfolge automatisch: "), std::string::npos);
}

TEST_F(CliTest, QuietPrintsNothing) {
  for (const char* quiet : {"-q", "--quiet"}) {
    // Both spellings silence the summary; the program is still written, as the last check shows.
    const TProgramRun run = Run({quiet, "board.bmp"});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");
  }
  EXPECT_EQ(ReadFileBytes(folder_.File("board.gcode")), Generated(WindowJob(Board(), Reference())));
}

// A NUL byte can reach a command only through the parameter file; the run
// is refused before anything is written, as for any control character.
TEST_F(CliTest, ACommandWithANulByteIsRefusedAndNothingIsWritten) {
  std::string parameters = kParameterFile;
  // The length constructor keeps the NUL, which a plain literal would end the string at. "M3"
  // fills positions 1 and 2, so the NUL is position 3 in the message, which counts from 1.
  parameters.replace(parameters.find("M3 S200"), 7, std::string("M3\0S200", 7));
  WriteFileBytes(folder_.File("Parameter.ini"), parameters);
  // Quiet, with a summary, and to standard output: each run exits 1 with the same text, prints
  // nothing on standard output and leaves no board.gcode.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-q", "board.bmp"}, std::vector<std::string>{"board.bmp"},
        std::vector<std::string>{"-q", "-o", "-", "board.bmp"}}) {
    const TProgramRun run = Run(arguments);
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.Err,
              "Laser-ein Kommando enthält an Stelle 3 das Steuerzeichen 0x00, an dem die Steuerung die Zeile beendet "
              "oder abbricht; ein Kommando muss eine Zeile bleiben.\n");
    EXPECT_EQ(run.Out, "");
    EXPECT_FALSE(std::filesystem::exists(folder_.File("board.gcode")));
  }
}

// ---- Failures --------------------------------------------------------------

struct TFailureCase {
  const char* Name;
  std::vector<std::string> Arguments;
  int ExitStatus;
  // Replaced by the canonical folder path, since the converter names the picture by its full,
  // resolved path.
  std::string Err;  // "%F" stands for the folder's full path
  // Sets up the folder before the run; nullptr when the fixture's two files are enough.
  void (*Prepare)(const TTempFolder& folder);
};

void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

class CliFailureTest : public CliTest, public testing::WithParamInterface<TFailureCase> {};

// The refusal of a power option without a profile.
std::string ClassicPowerRefusal(const std::string& option) {
  // The same text for both power options; only the option's name changes.
  return "leiterbahn-cli: " + option +
         " gilt nur mit einem Steuerungsprofil (--controller oder \"Steuerung:\"); das klassische Programm schaltet "
         "mit dem Laser-ein Kommando, dort gibt --laser-on \"M3 S...\" die Leistung\nMehr dazu: leiterbahn-cli "
         "--help\n";
}

TEST_P(CliFailureTest, ReportsAndWritesNothing) {
  if (GetParam().Prepare != nullptr) GetParam().Prepare(folder_);
  // Names and bytes are taken after Prepare, so a file Prepare wrote must come through the failed
  // run unchanged.
  const std::set<std::string> before = FilesIn(folder_.Path());
  const std::map<std::string, std::string> contentsBefore = ContentsIn(folder_.Path());
  const TProgramRun run = Run(GetParam().Arguments);
  std::string expected = GetParam().Err;
  const std::size_t folderMark = expected.find("%F");
  if (folderMark != std::string::npos)
    expected.replace(folderMark, 2, std::filesystem::canonical(folder_.Path()).string());
  EXPECT_EQ(run.ExitStatus, GetParam().ExitStatus);
  EXPECT_EQ(run.Err, expected);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(FilesIn(folder_.Path()), before);
  // EXPECT_TRUE rather than EXPECT_EQ keeps the whole contents of every file out of a failure
  // message.
  EXPECT_TRUE(ContentsIn(folder_.Path()) == contentsBefore) << "a file was changed";
}

// An output name of over 5000 characters in folders of 200.
std::string DeepOutputName() {
  std::string deep;
  while (deep.size() < 5000) deep += std::string(200, 'b') + "/";
  return deep + "out.gcode";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CliFailureTest,
    testing::Values(
        TFailureCase{"MissingPicture", {"--save-picture", "seen.bmp", "missing.bmp"}, 1,
                     "Datei %F/missing.bmp kann nicht geöffnet werden. "
                     "Das System kann die angegebene Datei nicht finden.\n",
                     nullptr},
        TFailureCase{"MissingParameterFile", {"board.bmp"}, 1,
                     "Die Parameterdatei Parameter.ini lässt sich nicht lesen: File not found.\n",
                     [](const TTempFolder& f) { std::filesystem::remove(f.File("Parameter.ini")); }},
        TFailureCase{"ParameterFolderMissing", {"-p", "nowhere/p.ini", "board.bmp"}, 1,
                     "Die Parameterdatei nowhere/p.ini lässt sich nicht lesen: Invalid filename.\n", nullptr},
        TFailureCase{"BadBmp", {"bad.bmp"}, 1, "Bitmap ist ungültig.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("bad.bmp"), "XY" + std::string(60, '\0')); }},
        TFailureCase{"TruncatedBmp", {"short.bmp"}, 1, "Stream-Lesefehler.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("short.bmp"), "BM\x10\0"); }},
        TFailureCase{"EmptyBmp", {"empty.bmp"}, 1, "Invalid floating point operation.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("empty.bmp"), ""); }},
        TFailureCase{"OutputFolderMissing", {"-o", "nowhere/out.gcode", "board.bmp"}, 1,
                     "Die G-Code-Datei nowhere/out.gcode lässt sich nicht schreiben: Invalid filename.\n", nullptr},
        TFailureCase{"EmptyOutputName", {"-o", "", "board.bmp"}, 1, "Invalid filename.\n", nullptr},
        TFailureCase{"FullDisk", {"-o", "/dev/full", "board.bmp"}, 1,
                     "Die G-Code-Datei /dev/full lässt sich nicht schreiben: I/O error 112.\n", nullptr},
        TFailureCase{"OutputIsAFolder", {"-o", "out.gcode", "board.bmp"}, 1,
                     "Die G-Code-Datei out.gcode lässt sich nicht schreiben: File access denied.\n",
                     [](const TTempFolder& f) { std::filesystem::create_directory(f.File("out.gcode")); }},
        TFailureCase{"OutputName300", {"-o", std::string(300, 'a') + ".gcode", "board.bmp"}, 1,
                     "Die G-Code-Datei " + std::string(300, 'a') + ".gcode lässt sich nicht schreiben: Invalid "
                     "filename.\n", nullptr},
        TFailureCase{"OutputName5000", {"-o", DeepOutputName(), "board.bmp"}, 1,
                     "Die G-Code-Datei " + DeepOutputName() + " lässt sich nicht schreiben: Invalid filename.\n",
                     nullptr},
        TFailureCase{"PictureIsAFolder", {"pic.bmp"}, 1,
                     "Datei %F/pic.bmp kann nicht geöffnet werden. Der Name bezeichnet einen Ordner, keine Datei.\n",
                     [](const TTempFolder& f) { std::filesystem::create_directory(f.File("pic.bmp")); }},
        TFailureCase{"ParameterFileIsAFolder", {"board.bmp"}, 1,
                     "Die Parameterdatei Parameter.ini lässt sich nicht lesen: File access denied.\n",
                     [](const TTempFolder& f) {
                       // The name is freed first, because a folder cannot be created over an
                       // existing file.
                       std::filesystem::remove(f.File("Parameter.ini"));
                       std::filesystem::create_directory(f.File("Parameter.ini"));
                     }},
        // Reading the start of a process's own memory fails with EIO, root or not.
        TFailureCase{"ParameterFileUnreadable", {"board.bmp"}, 1,
                     "Die Parameterdatei Parameter.ini lässt sich nicht lesen: I/O error 5.\n",
                     [](const TTempFolder& f) {
                       std::filesystem::remove(f.File("Parameter.ini"));
                       std::filesystem::create_symlink("/proc/self/mem", f.File("Parameter.ini"));
                     }},
        // One file in two roles, refused before anything is opened for writing.
        TFailureCase{"OutputIsThePicture", {"-o", "board.bmp", "board.bmp"}, 1,
                     "Nicht ausgeführt: die G-Code-Datei board.bmp und das Bild board.bmp sind dieselbe Datei.\n",
                     nullptr},
        TFailureCase{"OutputIsThePictureSpeltOtherwise", {"-o", "./x/../board.bmp", "board.bmp"}, 1,
                     "Nicht ausgeführt: die G-Code-Datei ./x/../board.bmp und das Bild board.bmp sind dieselbe Datei.\n",
                     [](const TTempFolder& f) { std::filesystem::create_directory(f.File("x")); }},
        TFailureCase{"OutputIsALinkToThePicture", {"-o", "link.gcode", "board.bmp"}, 1,
                     "Nicht ausgeführt: die G-Code-Datei link.gcode und das Bild board.bmp sind dieselbe Datei.\n",
                     [](const TTempFolder& f) { std::filesystem::create_symlink("board.bmp", f.File("link.gcode")); }},
        TFailureCase{"PictureIsItsOwnDefaultOutput", {"x.gcode"}, 1,
                     "Nicht ausgeführt: die G-Code-Datei x.gcode und das Bild x.gcode sind dieselbe Datei.\n",
                     [](const TTempFolder& f) { std::filesystem::copy_file(f.File("board.bmp"), f.File("x.gcode")); }},
        TFailureCase{"SavedPictureIsTheOutput", {"--save-picture", "x.gcode", "-o", "x.gcode", "board.bmp"}, 1,
                     "Nicht ausgeführt: die G-Code-Datei x.gcode und das gespeicherte Bild x.gcode sind dieselbe "
                     "Datei.\n",
                     nullptr},
        TFailureCase{"SavedPictureIsALinkToTheOutput", {"--save-picture", "seen.bmp", "-o", "out.gcode", "board.bmp"},
                     1,
                     "Nicht ausgeführt: die G-Code-Datei out.gcode und das gespeicherte Bild seen.bmp sind dieselbe "
                     "Datei.\n",
                     [](const TTempFolder& f) {
                       // The output already exists, and the saved picture is a link to it;
                       // ContentsIn proves that "last run" is left as it was.
                       WriteFileBytes(f.File("out.gcode"), "last run\r\n");
                       std::filesystem::create_symlink("out.gcode", f.File("seen.bmp"));
                     }},
        TFailureCase{"SavedPictureIsThePicture", {"--save-picture", "board.bmp", "board.bmp"}, 1,
                     "Nicht ausgeführt: das gespeicherte Bild board.bmp und das Bild board.bmp sind dieselbe Datei.\n",
                     nullptr},
        TFailureCase{"OutputIsTheParameterFile", {"-o", "Parameter.ini", "board.bmp"}, 1,
                     "Nicht ausgeführt: die G-Code-Datei Parameter.ini und die Parameterdatei Parameter.ini sind "
                     "dieselbe Datei.\n",
                     nullptr},
        TFailureCase{"ParameterFileIsALinkToThePicture", {"-p", "p.ini", "board.bmp"}, 1,
                     "Nicht ausgeführt: das Bild board.bmp und die Parameterdatei p.ini sind dieselbe Datei.\n",
                     [](const TTempFolder& f) { std::filesystem::create_symlink("board.bmp", f.File("p.ini")); }},
        // The back-plot is written over no file of the run either.
        TFailureCase{"BackplotIsTheOutput", {"-o", "x.gcode", "--backplot", "x.gcode", "board.bmp"}, 1,
                     "Nicht ausgeführt: die G-Code-Datei x.gcode und die Rückzeichnung x.gcode sind dieselbe "
                     "Datei.\n",
                     nullptr},
        TFailureCase{"BackplotIsThePicture", {"--backplot", "board.bmp", "board.bmp"}, 1,
                     "Nicht ausgeführt: die Rückzeichnung board.bmp und das Bild board.bmp sind dieselbe Datei.\n",
                     nullptr},
        TFailureCase{"BackplotIsTheParameterFile", {"--backplot", "./Parameter.ini", "board.bmp"}, 1,
                     "Nicht ausgeführt: die Rückzeichnung ./Parameter.ini und die Parameterdatei Parameter.ini sind "
                     "dieselbe Datei.\n",
                     nullptr},
        TFailureCase{"BackplotIsTheSavedPicture", {"--save-picture", "seen.png", "--backplot", "seen.png", "board.bmp"},
                     1,
                     "Nicht ausgeführt: das gespeicherte Bild seen.png und die Rückzeichnung seen.png sind dieselbe "
                     "Datei.\n",
                     nullptr},
        TFailureCase{"BackplotIsALinkToTheOutput", {"--backplot", "plot.png", "board.bmp"}, 1,
                     "Nicht ausgeführt: die G-Code-Datei board.gcode und die Rückzeichnung plot.png sind dieselbe "
                     "Datei.\n",
                     [](const TTempFolder& f) {
                       // The default output exists with earlier contents, and the back-plot's name
                       // links to it.
                       WriteFileBytes(f.File("board.gcode"), "last run\r\n");
                       std::filesystem::create_symlink("board.gcode", f.File("plot.png"));
                     }},
        TFailureCase{"BackplotIsTheReplayedProgram", {"--replay", "p.gcode", "--backplot", "p.gcode"}, 1,
                     "Nicht ausgeführt: die Rückzeichnung p.gcode und das Programm p.gcode sind dieselbe Datei.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("p.gcode"), "G1 X10 F100\r\n"); }},
        TFailureCase{"BackplotIsALinkToTheReplayedProgram", {"--replay", "p.gcode", "--backplot", "sub/p.png"}, 1,
                     "Nicht ausgeführt: die Rückzeichnung sub/p.png und das Programm p.gcode sind dieselbe Datei.\n",
                     [](const TTempFolder& f) {
                       WriteFileBytes(f.File("p.gcode"), "G1 X10 F100\r\n");
                       std::filesystem::create_directory(f.File("sub"));
                       // The link's target is resolved from the link's own folder, so "../p.gcode"
                       // reaches the program in the folder.
                       std::filesystem::create_symlink("../p.gcode", f.File("sub/p.png"));
                     }},
        TFailureCase{"ReplayedProgramIsTheVerifiedPicture",
                     {"--replay", "board.bmp", "--verify", "--backplot", "plot.png", "board.bmp"}, 1,
                     "Nicht ausgeführt: das Programm board.bmp und das Bild board.bmp sind dieselbe Datei.\n",
                     nullptr},
        // A picture that cannot be saved stops the run before the program is written.
        TFailureCase{"SavedPictureFolderMissing", {"--save-picture", "nowhere/seen.bmp", "board.bmp"}, 1,
                     "Das Bild kann nicht als nowhere/seen.bmp gespeichert werden: Invalid filename.\n", nullptr},
        TFailureCase{"SavedPictureIsAFolder", {"--save-picture", "seen.bmp", "board.bmp"}, 1,
                     "Das Bild kann nicht als seen.bmp gespeichert werden: File access denied.\n",
                     [](const TTempFolder& f) { std::filesystem::create_directory(f.File("seen.bmp")); }},
        TFailureCase{"ParameterFileTooLarge", {"board.bmp"}, 1,
                     "Parameterdatei Parameter.ini, Zeile 2: die Datei ist größer als 1 MiB.\n",
                     [](const TTempFolder& f) {
                       WriteFileBytes(f.File("Parameter.ini"), "X-Offset: 1\r\n" + std::string(1 << 20, ';'));
                     }},
        TFailureCase{"ParameterValueTooLong", {"board.bmp"}, 1,
                     "Parameterdatei Parameter.ini, Zeile 1: der Wert ist länger als 4 KiB.\n",
                     [](const TTempFolder& f) {
                       // A value of 5000 bytes passes 4096, and the line has no line end.
                       WriteFileBytes(f.File("Parameter.ini"), "Laser-ein Kommando: " + std::string(5000, 'M'));
                     }},
        // A refusal of the command line ends the run with status 2; the parser's
        // refusals are read one by one in cli_options_test.cpp.
        TFailureCase{"UnknownOption", {"--frobnicate", "board.bmp"}, 2,
                     "leiterbahn-cli: unbekannte Option: --frobnicate\nMehr dazu: leiterbahn-cli --help\n", nullptr},
        // --dpi takes whole dots per inch from 1 to 100000.
        TFailureCase{"DpiZero", {"--dpi", "0", "board.bmp"}, 2,
                     "leiterbahn-cli: ungültige Auflösung: 0 (dpi, eine ganze Zahl von 1 bis 100000)\n"
                     "Mehr dazu: leiterbahn-cli --help\n",
                     nullptr},
        // The classic program lays the board its own way: no mirror for it.
        TFailureCase{"MirrorOfTheClassicProgram", {"--mirror", "board.bmp"}, 2,
                     "leiterbahn-cli: --mirror gilt nur mit einem Steuerungsprofil (--controller oder "
                     "\"Steuerung:\"); das klassische Programm legt die oberste Bildzeile auf das kleinste Y, dort "
                     "stellt --flip eine Oberseite richtig\nMehr dazu: leiterbahn-cli --help\n",
                     nullptr},
        // Its power is the laser-on command's: a power option would be ignored.
        TFailureCase{"LaserPowerOfTheClassicProgram", {"--laser-power", "80%", "board.bmp"}, 2,
                     ClassicPowerRefusal("--laser-power"), nullptr},
        TFailureCase{"MaxPowerOfTheClassicProgram", {"--max-power", "1000", "board.bmp"}, 2,
                     ClassicPowerRefusal("--max-power"), nullptr},
        TFailureCase{"MirrorInTheFileOfTheClassicProgram", {"board.bmp"}, 1,
                     "\"Spiegeln: ja\" gilt nur mit einem Steuerungsprofil (\"Steuerung:\"), nicht für das "
                     "klassische Programm.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Spiegeln: ja\r\n"); }},
        TFailureCase{"BadMirrorInFile", {"--controller", "grbl", "board.bmp"}, 1,
                     "Spiegeln \"1\" ist nicht erlaubt; erlaubt sind ja, nein.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Spiegeln: 1\r\n"); }},
        TFailureCase{"PercentWithoutMaximumOnLinuxCnc", {"--controller", "linuxcnc", "--laser-power", "80%", "board.bmp"},
                     1,
                     "Laserleistung \"80%\" ist ein Anteil; LinuxCNC braucht dazu die \"Maximalleistung:\" "
                     "(--max-power), das S der vollen Leistung, etwa 1000.\n",
                     nullptr},
        // The band order and the line interval: their values, and never for the classic program.
        TFailureCase{"BadOrderInFile", {"--controller", "grbl", "board.bmp"}, 1,
                     "Reihenfolge \"Bander\" ist nicht erlaubt; erlaubt sind Bänder, Zeilen, automatisch.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Reihenfolge: Bander\r\n"); }},
        // As options they are refused as --mirror is, naming the option; in the file, naming the key.
        TFailureCase{"BandsOfTheClassicProgram", {"--order", "bands", "board.bmp"}, 2,
                     "leiterbahn-cli: --order gilt nur mit einem Steuerungsprofil (--controller oder "
                     "\"Steuerung:\"); das klassische Programm arbeitet jede Bildzeile an ihrem Zellabstand\n"
                     "Mehr dazu: leiterbahn-cli --help\n",
                     nullptr},
        TFailureCase{"BandsInTheFileOfTheClassicProgram", {"board.bmp"}, 1,
                     "\"Reihenfolge: Bänder\" gilt nur mit einem Steuerungsprofil (\"Steuerung:\"), nicht für das "
                     "klassische Programm, das jede Bildzeile an ihrem Zellabstand arbeitet.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Reihenfolge: Bänder\r\n"); }},
        TFailureCase{"BadLineIntervalInFile", {"--controller", "grbl", "board.bmp"}, 1,
                     "Zeilenabstand \"viel\" ist nicht erlaubt; erlaubt ist ein Abstand in mm von 0.01 bis 10, etwa "
                     "0.08 oder 0,1.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Zeilenabstand: viel\r\n"); }},
        TFailureCase{"LineIntervalOfTheClassicProgram", {"--line-interval", "0.1", "board.bmp"}, 2,
                     "leiterbahn-cli: --line-interval gilt nur mit einem Steuerungsprofil (--controller oder "
                     "\"Steuerung:\"); das klassische Programm arbeitet jede Bildzeile an ihrem Zellabstand\n"
                     "Mehr dazu: leiterbahn-cli --help\n",
                     nullptr},
        TFailureCase{"LineIntervalInTheFileOfTheClassicProgram", {"board.bmp"}, 1,
                     "\"Zeilenabstand:\" gilt nur mit einem Steuerungsprofil (\"Steuerung:\"), nicht für das "
                     "klassische Programm, das jede Bildzeile an ihrem Zellabstand arbeitet.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Zeilenabstand: 0.1\r\n"); }},
        // A mill's values, as options and in the file.
        TFailureCase{"CutDepthAboveTheSurface", {"--controller", "grbl", "--mode", "z", "--cut-depth", "0.05", "board.bmp"},
                     2,
                     "leiterbahn-cli: --cut-depth \"0.05\" ist nicht erlaubt; erlaubt ist die Z-Höhe des Schnitts in "
                     "mm unter der Kupferoberfläche (Z0): kleiner als 0 und ab -5, höchstens drei Nachkommastellen, "
                     "etwa -0.05 oder -0,1\nMehr dazu: leiterbahn-cli --help\n",
                     nullptr},
        TFailureCase{"BadSafeHeightInFile", {"--controller", "grbl", "--mode", "z", "board.bmp"}, 1,
                     "Sicherheitshöhe \"0\" ist nicht erlaubt; erlaubt ist die Z-Höhe der Leerfahrten in mm über der "
                     "Kupferoberfläche (Z0): größer als 0 und bis 100, höchstens drei Nachkommastellen, etwa 1 oder "
                     "2,5.\n",
                     [](const TTempFolder& f) {
                       // The key is written with the Latin-1 byte for ö; the message spells it as
                       // Sicherheitshöhe.
                       WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Sicherheitsh\xF6he: 0\r\n");
                     }},
        TFailureCase{"BadControllerInFile", {"board.bmp"}, 1,
                     "Steuerung \"grb\" ist nicht erlaubt; erlaubt sind classic, grbl, marlin, linuxcnc.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Steuerung: grb\r\n"); }},
        TFailureCase{"BadPowerInFile", {"--controller", "grbl", "board.bmp"}, 1,
                     "Laserleistung \"viel\" ist nicht erlaubt; erlaubt ist eine Zahl größer als 0, etwa 255 oder 1000, "
                     "oder ein Anteil der Maximalleistung über 0 % bis 100 %, etwa 80 %\n",
                     [](const TTempFolder& f) {
                       WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Laserleistung: viel\r\n");
                     }},
        // Path lengths within 0 ... 100 mm, profile offsets that are whole numbers read as typed.
        TFailureCase{"OverscanTooLongInFile", {"board.bmp"}, 1,
                     "Ueberlauf \"99999999999999999999999\" ist nicht erlaubt; erlaubt ist eine Länge in mm von 0 bis "
                     "100.\n",
                     [](const TTempFolder& f) {
                       // A number far beyond 32 bits is refused for its length, not read wrapped
                       // as the offsets are.
                       WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Ueberlauf: 99999999999999999999999\r\n");
                     }},
        TFailureCase{"ProfileOffsetNotWhole", {"--controller", "grbl", "--offset-x", "-10.5", "board.bmp"}, 1,
                     "Warnung: --offset-x \"-10.5\" wird als 10 gelesen: die Stellen nach dem Komma fallen weg und mit "
                     "ihnen das Vorzeichen\n"
                     "X-Offset \"-10.5\" ist nicht erlaubt; erlaubt ist bei grbl, Marlin und LinuxCNC eine ganze "
                     "Zahl in mm, etwa "
                     "10 oder -5.\n",
                     nullptr},
        TFailureCase{"ProfileOffsetWithExponent", {"board.bmp"}, 1,
                     "Warnung: Y-Offset \"1e5\" wird als 1 gelesen: ein Exponent wird nicht gelesen\n"
                     "Y-Offset \"1e5\" ist nicht erlaubt; erlaubt ist bei grbl, Marlin und LinuxCNC eine ganze "
                     "Zahl in mm, etwa "
                     "10 oder -5.\n",
                     [](const TTempFolder& f) {
                       WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Y-Offset: 1e5\r\nSteuerung: marlin\r\n");
                     }},
        // 62 bytes that declare one row of 65 536 pixels: also turned upright it is refused.
        TFailureCase{"TooWideAlsoTurned", {"--rotate", "wide.bmp"}, 1,
                     "Das Bild ist zu groß: 65536 × 1 Pixel (höchstens 65535 Pixel breit und hoch)\n",
                     [](const TTempFolder& f) {
                       // The board's headers and first pixel bytes; width and height are
                       // little-endian from byte 18 and byte 22.
                       std::string bytes = ReadFileBytes(f.File("board.bmp")).substr(0, 62);
                       bytes[18] = 0;  // width 65536
                       bytes[19] = 0;
                       // Bytes 0, 0, 1, 0 make 0x00010000 = 65536.
                       bytes[20] = 1;
                       bytes[21] = 0;
                       // The board's height of 160 fits in byte 22 alone, so setting it to 1 and
                       // byte 23 to 0 makes the height 1.
                       bytes[22] = 1;  // height 1
                       bytes[23] = 0;
                       WriteFileBytes(f.File("wide.bmp"), bytes);
                     }},
        // A bad key fails before the program is written.
        TFailureCase{"DecimalCommaInTheParameterFile", {"board.bmp"}, 1,
                     "Knickabweichung: \"0,01\" ist ungültig: erlaubt ist eine Zahl größer als 0 und höchstens "
                     "1000000 in mm, mit Dezimalpunkt.\n",
                     [](const TTempFolder& f) {
                       // The key takes only a decimal point, unlike the comma the path lengths
                       // accept.
                       WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Knickabweichung: 0,01\r\n");
                     }},
        TFailureCase{"IdleDelayKeyOutOfRange", {"board.bmp"}, 1,
                     "Leerlaufverzoegerung: \"256\" ist ungültig: erlaubt ist eine ganze Zahl von 0 bis 255 in ms "
                     "(255: keine, wie grbls $1=255)\n",
                     [](const TTempFolder& f) {
                       // 256 is one above the highest allowed, 255.
                       WriteFileBytes(f.File("Parameter.ini"), kParameterFile + "Leerlaufverzoegerung: 256\r\n");
                     }},
        TFailureCase{"EstimateOfAMissingProgram", {"--estimate", "none.gcode"}, 1,
                     "Das Programm none.gcode lässt sich nicht lesen: File not found.\n", nullptr},
        TFailureCase{"EstimateOfARefusedProgram", {"--estimate", "rel.gcode"}, 1,
                     "Zeile 2: G91 wird nicht unterstützt.\n",
                     [](const TTempFolder& f) { WriteFileBytes(f.File("rel.gcode"), CrLf({"G1 X1 F100", "G91"})); }}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.Name); });

// ---- Machine-time estimate ---------------------------------------------------

// G1 X100 at 20 mm/s: 0.4 mm up, 99.2 mm at speed, 0.4 mm down (5.04 s). M5
// stops there; G0 X200 F3000 then runs at its F, as on Marlin: 2.5 mm up,
// 95 mm at speed, 2.5 mm down (2.1 s). Without the stop the rapid would go
// on from 20 mm/s and save 0.052 s. At the programmed feeds: 7 s.
TEST(CliEstimate, BreaksDownAnyProgramAndNamesTheAssumedValues) {
  TTempFolder folder;  // no parameter file: the defaults
  WriteFileBytes(folder.File("p.gcode"), CrLf({"M3 S100", "G1 X100 F1200", "M5", "G0 X200 F3000"}));
  const TProgramRun run = RunProgram(kCli, {"--estimate", "p.gcode"}, folder.Path());
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  // At the programmed feeds: 100 mm at F1200 (20 mm/s) is 5 s, plus 100 mm at F3000 (50 mm/s) is 2
  // s, giving 7.0 s. With no parameter file every machine value is one assumed, so the last line
  // names them all.
  EXPECT_EQ(run.Out,
            "p.gcode: 4 Zeilen, 2 Bewegungen\n"
            "Maschinenzeit etwa 0:00:07 (7.1 s) mit Beschleunigung und Stopps\n"
            "  mit voller Geschwindigkeit  0:00:07 (6.9 s)\n"
            "  Beschleunigen und Bremsen   0:00:00 (0.3 s)\n"
            "  Pausen (G4)                 0:00:00 (0.0 s)\n"
            "  erzwungene Stopps           1, sie kosten 0:00:00 (0.1 s)\n"
            "bei den programmierten Vorschüben, ohne Beschleunigung: 0:00:07 (7.0 s)\n"
            "Maschinenwerte: Beschleunigung 500 mm/s², Maximalgeschwindigkeit 6000 mm/min, Knickabweichung "
            "0.01 mm, Planerpuffer 16 Blöcke\n"
            "angenommen: 500 mm/s², Maximalgeschwindigkeit 6000 mm/min, Knickabweichung 0.01 mm\n");
  EXPECT_EQ(run.Err, "");
}

TEST(CliEstimate, OptionsOverTheParameterFileOverTheProgram) {
  TTempFolder folder;
  WriteFileBytes(folder.File("Parameter.ini"), CrLf({"Beschleunigung: 200", "Knickabweichung: 0.02"}));
  WriteFileBytes(folder.File("p.gcode"), CrLf({"M201 X300 Y300", "M204 S250", "G1 X10 F600"}));
  const TProgramRun run =
      RunProgram(kCli, {"--estimate", "p.gcode", "--accel", "800,600,100", "--max-rate=3000"}, folder.Path());
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  EXPECT_NE(run.Out.find("\nMaschinenwerte: Beschleunigung X 800, Y 600, Z 100 mm/s², Maximalgeschwindigkeit "
                         "3000 mm/min, Knickabweichung 0.02 mm, Planerpuffer 16 Blöcke\n"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(run.Out.find("angenommen"), std::string::npos) << run.Out;

  // Without the options, the file's Beschleunigung 200 applies, and the maximum rate falls back to
  // 6000.
  const TProgramRun fromFile = RunProgram(kCli, {"--estimate", "p.gcode"}, folder.Path());
  EXPECT_NE(fromFile.Out.find("Beschleunigung 200 mm/s², Maximalgeschwindigkeit 6000"), std::string::npos)
      << fromFile.Out;
  // A missing file named with -p fails, while a missing default Parameter.ini, as in the first
  // estimate test, does not.
  const TProgramRun namedFile = RunProgram(kCli, {"--estimate", "p.gcode", "-p", "other.ini"}, folder.Path());
  EXPECT_EQ(namedFile.ExitStatus, 1);
  EXPECT_EQ(namedFile.Err, "Die Parameterdatei other.ini lässt sich nicht lesen: File not found.\n");

  std::filesystem::remove(folder.File("Parameter.ini"));
  // Without any file, the program's own M201 gives X and Y, Z is assumed to be 500, and M204 caps
  // the acceleration at 250.
  const TProgramRun fromProgram = RunProgram(kCli, {"--estimate", "p.gcode"}, folder.Path());
  EXPECT_NE(fromProgram.Out.find("Beschleunigung X 300, Y 300, Z 500 mm/s² (M204: höchstens 250 mm/s²)"),
            std::string::npos)
      << fromProgram.Out;
  EXPECT_NE(fromProgram.Out.find("\nangenommen: Z 500 mm/s², Maximalgeschwindigkeit"), std::string::npos)
      << fromProgram.Out;
}

// grbl counts G4 P in seconds and runs G0 at the maximum rate, whatever its F.
TEST(CliEstimate, TheControllerTimesDwellsAndRapidsAsItsFirmware) {
  TTempFolder folder;
  WriteFileBytes(folder.File("p.gcode"), CrLf({"G1 X10 F600", "G4 P5", "G0 X0 F60"}));
  // The classic program runs G0 at its F60, 10 mm at 1 mm/s, which is 10 s, plus 1 s for the G1;
  // its G4 P5 counts nothing.
  const TProgramRun classic = RunProgram(kCli, {"--estimate", "p.gcode"}, folder.Path());
  EXPECT_NE(classic.Out.find("\n  Pausen (G4)                 0:00:00 (0.0 s)\n"), std::string::npos) << classic.Out;
  EXPECT_NE(classic.Out.find("Maschinenzeit etwa 0:00:11 (11.0 s)"), std::string::npos) << classic.Out;
  // Without grbl's idle delay, which CliEstimate.GrblWaitsItsIdleDelayAtEveryStop counts.
  WriteFileBytes(folder.File("Parameter.ini"), CrLf({"Steuerung: grbl", "Leerlaufverzoegerung: 0"}));
  // Two ways to reach the same machine: the file with idle delay 0, and an empty parameter file
  // (/dev/null) with grbl named and 255, which means no delay at all.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--estimate", "p.gcode"},
        std::vector<std::string>{"--estimate", "p.gcode", "-p", "/dev/null", "--controller", "grbl", "--idle-delay",
                                 "255"}}) {
    const TProgramRun grbl = RunProgram(kCli, arguments, folder.Path());
    EXPECT_NE(grbl.Out.find("\n  Pausen (G4)                 0:00:05 (5.0 s)\n"), std::string::npos) << grbl.Out;
    EXPECT_NE(grbl.Out.find("Maschinenzeit etwa 0:00:06 (6.3 s)"), std::string::npos) << grbl.Out;
  }
}

// A program of ours is timed for the firmware its header names; --controller
// changes only what the report says of it. The converter's summary gives the
// same time.
TEST_F(CliTest, EstimateTimesAProgramForTheFirmwareItsHeaderNames) {
  // A program for grbl, written by the converter, whose header names grbl.
  const TProgramRun written = Run({"--controller", "grbl", "--trim", "--rapid-gap", "0.5", "-o", "g.gcode", "board.bmp"});
  ASSERT_EQ(written.ExitStatus, 0) << written.Err;
  const TProgramRun byHeader = Run({"--estimate", "g.gcode"});
  const TProgramRun byOption = Run({"--estimate", "g.gcode", "--controller", "grbl"});
  ASSERT_EQ(byHeader.ExitStatus, 0) << byHeader.Err;
  const std::string header = "\nSteuerung: grbl, erkannt am Kopf des Programms\n";
  const std::string option = "\nSteuerung: grbl, mit --controller\n";
  ASSERT_NE(byHeader.Out.find(header), std::string::npos) << byHeader.Out;
  ASSERT_NE(byOption.Out.find(option), std::string::npos) << byOption.Out;
  // With the line naming the controller's source swapped, the two reports must match byte for
  // byte: --controller changes only that line.
  std::string same = byHeader.Out;
  same.replace(same.find(header), header.size(), option);
  EXPECT_EQ(same, byOption.Out);
  // 25 ms is the idle delay assumed when neither the file nor an option gives one.
  EXPECT_NE(byHeader.Out.find("\n  Leerlaufverzögerung         25 ms × "), std::string::npos) << byHeader.Out;
  EXPECT_NE(byHeader.Out.find(", Leerlaufverzögerung 25 ms\n"), std::string::npos) << byHeader.Out;  // assumed

  // The clock is the text between "etwa " and the next blank, e.g. "0:00:07", and the converter's
  // summary must show the same.
  const std::size_t clockAt = byHeader.Out.find("etwa ") + 5;
  const std::string clock = byHeader.Out.substr(clockAt, byHeader.Out.find(' ', clockAt) - clockAt);
  EXPECT_NE(written.Out.find(", etwa " + clock + " mit Beschleunigung"), std::string::npos)
      << written.Out << byHeader.Out;

  // The classic program, recognised, says nothing of its firmware, and waits nothing.
  ASSERT_EQ(Run({"-q", "-o", "c.gcode", "board.bmp"}).ExitStatus, 0);
  const TProgramRun classic = Run({"--estimate", "c.gcode"});
  EXPECT_EQ(classic.Out.find("Steuerung"), std::string::npos) << classic.Out;
  EXPECT_EQ(classic.Out.find("Leerlauf"), std::string::npos) << classic.Out;
  // Naming a controller for the classic program brings the idle delay into the report, here
  // "keine" for 0 ms.
  const TProgramRun named = Run({"--estimate", "c.gcode", "--controller", "marlin", "--idle-delay", "0"});
  EXPECT_NE(named.Out.find("\n  Leerlaufverzögerung         keine\n"), std::string::npos) << named.Out;
  EXPECT_NE(named.Out.find("\nSteuerung: marlin, mit --controller\n"), std::string::npos) << named.Out;
}

// G1 X10 at 10 mm/s takes 1.02 s; each of its two stops (the dwell and the
// end) waits the idle delay.
TEST(CliEstimate, GrblWaitsItsIdleDelayAtEveryStop) {
  TTempFolder folder;
  WriteFileBytes(folder.File("p.gcode"), CrLf({"G1 X10 F600", "G4 P0", "G1 X0"}));
  const TProgramRun run = RunProgram(kCli, {"--estimate", "p.gcode", "--controller", "grbl", "--idle-delay", "200"},
                                     folder.Path());
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  // About 2.0 s of motion and two stops at 200 ms each, 0.4 s, make 2.4 s.
  EXPECT_NE(run.Out.find("Maschinenzeit etwa 0:00:02 (2.4 s)"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("\n  Leerlaufverzögerung         200 ms × 2 Stillstände = 0:00:00 (0.4 s)\n"),
            std::string::npos)
      << run.Out;
  WriteFileBytes(folder.File("Parameter.ini"), CrLf({"Steuerung: grbl", "Leerlaufverzoegerung: 255"}));
  const TProgramRun none = RunProgram(kCli, {"--estimate", "p.gcode"}, folder.Path());
  // 255 means no idle delay, so the same program takes 2.0 s.
  EXPECT_NE(none.Out.find("Maschinenzeit etwa 0:00:02 (2.0 s)"), std::string::npos) << none.Out;
  EXPECT_NE(none.Out.find("\nSteuerung: grbl, aus \"Steuerung:\" der Parameterdatei\n"), std::string::npos)
      << none.Out;
}

// The machine values are the estimate's alone: the program stays the same.
TEST_F(CliTest, MachineValuesChangeTheEstimateNotTheProgram) {
  const TProgramRun standard = Run({"board.bmp"});
  const std::string program = ReadFileBytes(folder_.File("board.gcode"));
  // Slower machine values must leave the program's bytes as they were.
  const TProgramRun slow = Run({"--accel", "20", "--junction-deviation=0.001", "board.bmp"});
  ASSERT_EQ(slow.ExitStatus, 0) << slow.Err;
  EXPECT_EQ(ReadFileBytes(folder_.File("board.gcode")), program);
  const auto estimate = [](const std::string& summary) { return summary.substr(summary.find(", etwa ")); };
  EXPECT_NE(estimate(standard.Out), estimate(slow.Out));
  // The summary up to ", etwa " (name, lines, bytes, paths, programmed time) stays the same; only
  // the estimate after it changes.
  EXPECT_EQ(standard.Out.substr(0, standard.Out.find(", etwa ")), slow.Out.substr(0, slow.Out.find(", etwa ")));
}

// The program is written as typed; the summary says why it has no estimate.
TEST_F(CliTest, SummaryWithoutEstimateNamesTheLineTheReplayRefuses) {
  const TProgramRun run = Run({"--laser-on", "M3 G91", "board.bmp"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  EXPECT_NE(run.Out.find(" bei den programmierten Vorschüben, ohne Beschleunigung (keine Schätzung: Zeile 13: G91 "
                         "wird nicht unterstützt)\n"),
            std::string::npos)
      << run.Out;
}

// ---- Standard output ---------------------------------------------------------

struct TStandardOutputCase {
  const char* Name;
  std::vector<std::string> Arguments;
  const char* RedirectedTo;  // standard output into this file of the folder; nullptr: a file of its own
  const char* SummaryName;
};

void PrintTo(const TStandardOutputCase& c, std::ostream* os) { *os << c.Name; }

class CliStandardOutputTest : public CliTest, public testing::WithParamInterface<TStandardOutputCase> {};

// The program alone goes to standard output; the summary to standard error.
TEST_P(CliStandardOutputTest, HoldsTheProgramAndNothingElse) {
  const TStandardOutputCase& c = GetParam();
  // An empty name leaves standard output to RunProgram's own capture.
  const std::string redirected = c.RedirectedTo == nullptr ? std::string() : folder_.File(c.RedirectedTo);
  const TProgramRun run = RunProgram(kCli, c.Arguments, folder_.Path(), redirected);
  ASSERT_EQ(run.ExitStatus, 0) << run.Err;
  const std::string program = Generated(WindowJob(Board(), Reference()));
  // EXPECT_TRUE rather than EXPECT_EQ keeps the whole program out of a failure message; the sizes
  // say enough.
  EXPECT_TRUE(run.Out == program) << "standard output holds " << run.Out.size() << " bytes, not the "
                                  << program.size() << " of the program";
  // When the program takes standard output, the summary moves to standard error, naming
  // "Standardausgabe" for "-" and the given name otherwise.
  EXPECT_EQ(run.Err.rfind(std::string(c.SummaryName) + " ausgegeben: ", 0), 0u) << run.Err;
  EXPECT_NE(run.Err.find(" " + std::to_string(program.size()) + " Bytes"), std::string::npos) << run.Err;
  // "-" is never taken as a file name.
  EXPECT_FALSE(std::filesystem::exists(folder_.File("-")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliStandardOutputTest,
    testing::Values(TStandardOutputCase{"Dash", {"-o", "-", "board.bmp"}, nullptr, "Standardausgabe"},
                    TStandardOutputCase{"DevStdout", {"-o", "/dev/stdout", "board.bmp"}, nullptr, "/dev/stdout"},
                    TStandardOutputCase{"DevStdoutIntoAFile", {"-o", "/dev/stdout", "board.bmp"}, "f.gcode",
                                        "/dev/stdout"},
                    TStandardOutputCase{"TheSameFileByName", {"-o", "f.gcode", "board.bmp"}, "f.gcode", "f.gcode"}),
    [](const testing::TestParamInfo<TStandardOutputCase>& info) { return std::string(info.param.Name); });

// The figures come from the bytes as they are written, so a device has them too.
TEST_F(CliTest, TheSummaryMeasuresWhatWasWrittenAlsoToADevice) {
  const TProgramRun toFile = Run({"-o", "f.gcode", "board.bmp"});
  const TProgramRun toDevice = Run({"-o", "/dev/null", "board.bmp"});
  ASSERT_EQ(toFile.ExitStatus, 0);
  ASSERT_EQ(toDevice.ExitStatus, 0);
  // Everything after the name, from ": " on, must match between the file and /dev/null.
  const std::string figures = toFile.Out.substr(toFile.Out.find(": "));
  EXPECT_EQ(toDevice.Out, "/dev/null ausgegeben" + figures);
}

// ---- Failed and interrupted runs keep the last program ---------------------------

// A small file system of its own, which only root can mount (as the CI runs).
class TSmallDisk {
 public:
  // A tmpfs of the given size at the path. Mounting needs root; without it, Mounted() is false and
  // the test skips.
  TSmallDisk(const std::string& path, const char* size) : path_(path) {
    std::filesystem::create_directory(path);
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~TSmallDisk() {
    // MNT_DETACH unmounts even while something still holds the mount.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST_F(CliTest, AFullDiskLeavesTheLastProgramByteForByte) {
  // 12 KiB cannot hold the board's program, so the write fails part-way.
  TSmallDisk disk(folder_.File("disk"), "12k");
  if (!disk.Mounted()) GTEST_SKIP() << "no small file system to be had (needs root)";
  const std::string last = "the last complete program\r\n";
  WriteFileBytes(folder_.File("disk/board.gcode"), last);
  const TProgramRun run = Run({"-o", "disk/board.gcode", "board.bmp"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Err, "Die G-Code-Datei disk/board.gcode lässt sich nicht schreiben: I/O error 112.\n");
  EXPECT_EQ(ReadFileBytes(folder_.File("disk/board.gcode")), last);
  // Only the earlier program remains on the disk; no partial or temporary file is left.
  EXPECT_EQ(FilesIn(folder_.File("disk")), std::set<std::string>{"board.gcode"});
}

// Starts the converter in the folder with its output thrown away and no
// core dump (SIGQUIT would leave one in the folder).
pid_t StartCli(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
  // execv takes char*, hence the const_cast; the pointers point into kCli and the arguments, which
  // outlive the exec.
  std::vector<char*> argv{const_cast<char*>(kCli.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // In the child, output and errors go to /dev/null, the working directory becomes the folder,
    // and core dumps are switched off. Any failure there, or of execv itself, ends the child with
    // 127.
    const int null = open("/dev/null", O_WRONLY);
    const rlimit noCore{0, 0};
    if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0 || chdir(folder.c_str()) != 0 ||
        setrlimit(RLIMIT_CORE, &noCore) != 0)
      _exit(127);
    execv(kCli.c_str(), argv.data());
    _exit(127);
  }
  return child;
}

// Whether the process has a file open in the folder that is being written
// in place of a target: a named temporary file (".~...") or an unnamed one,
// which the system shows as "#<number> (deleted)".
bool WritesATemporaryFile(pid_t process, const std::filesystem::path& folder) {
  std::error_code error;
  // The /proc links show resolved paths, so the folder is resolved too, and the slash keeps a
  // sibling folder with a longer name from matching.
  const std::string inFolder = std::filesystem::canonical(folder).string() + "/";
  const std::filesystem::path descriptors = "/proc/" + std::to_string(process) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
    // A descriptor can close between listing and reading; the error is then set and the entry
    // skipped.
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (error || target.rfind(inFolder, 0) != 0) continue;
    const std::string name = target.substr(inFolder.size());
    if (name.rfind(".~", 0) == 0 || name.rfind('#', 0) == 0) return true;
  }
  return false;
}

// Whether the process has ended, told without reaping it: its status stays
// for the waitpid that follows.
bool HasEnded(pid_t process) {
  siginfo_t info{};
  // WNOWAIT leaves the child waitable for the test's waitpid. WNOHANG returns 0 with si_pid 0
  // while it still runs, hence the si_pid check.
  return ::waitid(P_PID, process, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == process;
}

// Waits until the process writes a temporary file in the folder (true) or
// ends (false). No deadline: a run that hangs is ctest's timeout to report.
bool AwaitTemporaryFile(pid_t process, const std::filesystem::path& folder) {
  // Polls every 100 µs.
  while (!WritesATemporaryFile(process, folder)) {
    if (HasEnded(process)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

class CliSignalTest : public CliTest, public testing::WithParamInterface<int> {};

// The run is held while its program is open: the picture it saves goes into
// a pipe that nobody reads yet.
TEST_P(CliSignalTest, RemovesTheTemporaryFileAndLeavesTheLastProgram) {
  const std::string last = "the last complete program\r\n";
  WriteFileBytes(folder_.File("board.gcode"), last);
  // A FIFO with no reader: saving the picture into it blocks the run while its program is open.
  // The FIFO is in the before-set, so only files the run leaves behind can change it.
  ASSERT_EQ(::mkfifo(folder_.File("seen.bmp").c_str(), 0600), 0);
  const std::set<std::string> before = FilesIn(folder_.Path());
  const pid_t child = StartCli(folder_.Path(), {"--save-picture", "seen.bmp", "board.bmp"});
  ASSERT_GT(child, 0);
  EXPECT_TRUE(AwaitTemporaryFile(child, folder_.Path())) << "the run never opened its program";
  ::kill(child, GetParam());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The run must end by that very signal, not by exiting, while the folder ends up as before: the
  // old program kept and no temporary file left.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << "ends as the signal ends a program";
  EXPECT_EQ(ReadFileBytes(folder_.File("board.gcode")), last);
  EXPECT_EQ(FilesIn(folder_.Path()), before);
}

// sigabbrev_np gives the signal's short name, such as INT, for each test's name.
INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// Stops the process and waits until it stands (true) or has ended (false,
// left for the waitpid that follows).
bool Stop(pid_t process) {
  ::kill(process, SIGSTOP);
  siginfo_t info{};
  // WNOWAIT peeks: an exit is left for the caller's waitpid, and false is returned.
  if (::waitid(P_PID, process, &info, WEXITED | WSTOPPED | WNOWAIT) != 0 || info.si_code != CLD_STOPPED) return false;
  ::waitid(P_PID, process, &info, WSTOPPED);  // takes the stop's report, so that the next one is news
  return true;
}

// Lets the process run in steps of the given length, stopped between them,
// and kills it while it stands writing its program: in the first step it is
// seen doing so, or stepsMore steps later. False when it finished writing
// first, and also when it was never seen writing (its whole program fit
// into one step).
bool KillWhileWriting(pid_t process, const std::filesystem::path& folder, int stepsMore,
                      std::chrono::microseconds step) {
  bool seenWriting = false;
  // A run that has already ended makes Stop false and ends the loop.
  while (Stop(process)) {
    const bool writing = WritesATemporaryFile(process, folder);
    // stepsMore counts sightings after the first: with 2, the run is killed at the third stop that
    // finds it writing.
    if (writing && stepsMore-- == 0) return ::kill(process, SIGKILL) == 0;
    // Writing seen before and no longer seen means the program was finished between two stops.
    if (seenWriting && !writing) break;
    seenWriting = seenWriting || writing;
    ::kill(process, SIGCONT);
    std::this_thread::sleep_for(step);
  }
  ::kill(process, SIGCONT);
  return false;
}

// A run killed at any moment of writing, where no handler can run, leaves no
// file: the program is written into a file without a name until it is
// complete. The run is stopped before it is killed, so whether it was still
// writing is seen, not guessed from a time; a run that finished instead has
// written its program. The steps shrink until a run is caught writing.
TEST_F(CliTest, ARunKilledWhileWritingLeavesNoFile) {
  // 2400 × 3600 pixels at 1200 dpi (47244 pixels per metre), so writing the program takes many
  // steps.
  SaveBitmap24(folder_.File("large.bmp"), demo::DrawPcbBoard(2400, 3600, 1200, 11), 47244);
  const std::set<std::string> before = FilesIn(folder_.Path());
  std::set<std::string> complete = before;
  complete.insert("large.gcode");
  std::mt19937 random{std::random_device{}()};
  std::chrono::microseconds step{1000};
  int killedWhileWriting = 0;
  // At least five rounds, and more until one run is caught writing.
  for (int round = 0; round < 5 || killedWhileWriting == 0; ++round) {
    const pid_t child = StartCli(folder_.Path(), {"-o", "large.gcode", "large.bmp"});
    ASSERT_GT(child, 0);
    // 0 to 3 extra steps move the moment of the kill within the writing.
    const bool killed = KillWhileWriting(child, folder_.Path(), static_cast<int>(random() % 4), step);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (killed) {
      ++killedWhileWriting;
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round;
      EXPECT_EQ(FilesIn(folder_.Path()), before) << "round " << round;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
      ASSERT_EQ(FilesIn(folder_.Path()), complete) << "round " << round;
      // A run that got through at this step length is given shorter steps next time.
      step /= 2;
    }
    // Clears the output of a finished run so the next round starts from the same folder.
    std::filesystem::remove(folder_.File("large.gcode"));
  }
}

// Above the file size limit (ulimit -f) a write fails and the run reports it.
TEST_F(CliTest, AFileSizeLimitIsAWriteErrorThatNamesTheFile) {
  const std::string last = "the last complete program\r\n";
  WriteFileBytes(folder_.File("board.gcode"), last);
  const std::set<std::string> before = FilesIn(folder_.Path());
  // Runs in the child before the converter starts: 4 KiB is below the board's program, so a write
  // fails with EFBIG, which is 27 on Linux and has no text of its own.
  const TProgramRun run = RunProgram(kCli, {"-q", "board.bmp"}, folder_.Path(), {}, [] {
    const rlimit small{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &small);
  });
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Err, "Die G-Code-Datei board.gcode lässt sich nicht schreiben: I/O error 27.\n");
  EXPECT_EQ(ReadFileBytes(folder_.File("board.gcode")), last);
  EXPECT_EQ(FilesIn(folder_.Path()), before);
}

// ---- Pictures from pipes ---------------------------------------------------

// The board (115 254 bytes) through a pipe, as "-" and by the pipe's name:
// read forward, it converts as from its file.
TEST_F(CliTest, ReadsThePictureFromAPipe) {
  // A pipe cannot be read back from its start, so both names must work reading forward only.
  for (const std::string picture : {"-", "/dev/stdin"}) {
    const TProgramRun run = RunProgram("/bin/sh", {"-c", "cat board.bmp | " + kCli + " -q -o piped.gcode " + picture},
                                       folder_.Path());
    ASSERT_EQ(run.ExitStatus, 0) << picture << ": " << run.Err;
    EXPECT_EQ(ReadFileBytes(folder_.File("piped.gcode")), Generated(WindowJob(Board(), Reference()))) << picture;
  }
  const TProgramRun info = RunProgram("/bin/sh", {"-c", "cat board.bmp | " + kCli + " --info -"}, folder_.Path());
  EXPECT_EQ(info.ExitStatus, 0) << info.Err;
  EXPECT_EQ(info.Out.rfind("Pixelzahl Breite: 240\nPixelzahl Höhe: 160\n", 0), 0u) << info.Out;
}

// ---- Info, help, version ---------------------------------------------------

TEST(CliInfo, ShowsTheWindowsLoadValuesUnderBothUnits) {
  TTempFolder folder;  // no parameter file: --info needs none
  // 600 × 300 pixels at 300 dpi is 2 × 1 inch, 50.80 × 25.40 mm, and 25.4 / 300 = 0.08467 mm a
  // row.
  SaveBitmap24(folder.File("p.bmp"), TBitmap24(600, 300), k300Dpi);
  const TProgramRun cm = RunProgram(kCli, {"--info", "p.bmp"}, folder.Path());
  EXPECT_EQ(cm.ExitStatus, 0) << cm.Err;
  EXPECT_EQ(cm.Out,
            "Pixelzahl Breite: 600\nPixelzahl Höhe: 300\nDPI: 300.00\nBreite in mm: 50.80\nHöhe in mm: 25.40\n"
            "Y-Zeilenabstand in mm: 0.08467\n");
  // Under mm every length is a tenth. --rotate does not change the sizes --info shows: the width
  // is still 600.
  const TProgramRun mm = RunProgram(kCli, {"--info", "--unit=mm", "--rotate", "p.bmp"}, folder.Path());
  EXPECT_EQ(mm.ExitStatus, 0) << mm.Err;
  EXPECT_EQ(mm.Out,
            "Pixelzahl Breite: 600\nPixelzahl Höhe: 300\nDPI: 300.00\nBreite in mm: 5.08\nHöhe in mm: 2.54\n"
            "Y-Zeilenabstand in mm: 0.00847\n");
  // --info writes nothing.
  EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"p.bmp"});
}

TEST(CliInfo, ShowsTheDefaultResolution) {
  TTempFolder folder;
  // No resolution: 720 pixels at 72 dpi read as 720 dpi under cm is 25.40 mm, 10 rows are 0.35 mm,
  // and one row is 25.4 / 720 = 0.03528 mm.
  SaveBitmap24(folder.File("p.bmp"), TBitmap24(720, 10), 0);
  const TProgramRun run = RunProgram(kCli, {"--info", "p.bmp"}, folder.Path());
  EXPECT_EQ(run.Out,
            "Pixelzahl Breite: 720\nPixelzahl Höhe: 10\nDPI: 72  (default)\nBreite in mm: 25.40\n"
            "Höhe in mm: 0.35\nY-Zeilenabstand in mm: 0.03528\n");
}

// A picture without resolution is scaled with 72 in place of the divisor,
// which under "cm" gives the sizes of a 720-dpi file: the converter says so,
// and --dpi gives the resolution in place of the file's.
TEST(CliResolution, APictureWithoutOneIsNamedAndDpiGivesIt) {
  TTempFolder folder;
  WriteFileBytes(folder.File("Parameter.ini"), kParameterFile);
  const TBitmap24 board = demo::DrawPcbBoard(240, 160, 600, 7);
  SaveBitmap24(folder.File("ohne.bmp"), board, 0);
  // The same board with no resolution and with 600 dpi (600 / 0.0254 = 23622).
  SaveBitmap24(folder.File("600.bmp"), board, 23622);  // 600 dpi

  const TProgramRun cm = RunProgram(kCli, {"--info", "ohne.bmp"}, folder.Path());
  EXPECT_EQ(cm.ExitStatus, 0);
  EXPECT_EQ(cm.Err,
            "Hinweis: Das Bild nennt keine Auflösung; gerechnet wird mit 72 dpi, unter „cm“ wie eine Datei mit 720 "
            "dpi: 0.03528 mm je Pixel. Mit --dpi N gilt die Auflösung N.\n");
  EXPECT_NE(cm.Out.find("DPI: 72  (default)\n"), std::string::npos);
  const TProgramRun mm = RunProgram(kCli, {"--info", "--unit", "mm", "ohne.bmp"}, folder.Path());
  EXPECT_EQ(mm.Err,
            "Hinweis: Das Bild nennt keine Auflösung; gerechnet wird mit 72 dpi, unter „mm“ wie eine Datei mit 72 "
            "dpi und so ein Zehntel ihrer wahren Größe: 0.03528 mm je Pixel. Mit --dpi N gilt die Auflösung N.\n");
  const TProgramRun run = RunProgram(kCli, {"-q", "-o", "ohne.gcode", "ohne.bmp"}, folder.Path());
  EXPECT_EQ(run.ExitStatus, 0);
  // A conversion prints the same note as --info.
  EXPECT_EQ(run.Err, cm.Err);

  // --dpi 600 gives the displays and the program of the 600-dpi file, without a note.
  for (const char* unit : {"cm", "mm"}) {
    SCOPED_TRACE(unit);
    const TProgramRun given = RunProgram(kCli, {"--info", "--unit", unit, "--dpi", "600", "ohne.bmp"}, folder.Path());
    const TProgramRun file = RunProgram(kCli, {"--info", "--unit", unit, "600.bmp"}, folder.Path());
    EXPECT_EQ(given.ExitStatus, 0);
    EXPECT_EQ(given.Err, "");
    EXPECT_EQ(given.Out, file.Out);
  }
  // 240 / 600 × 25.4 = 10.16 mm wide, 160 rows are 6.77 mm, and one row is 0.04233 mm.
  EXPECT_NE(RunProgram(kCli, {"--info", "--dpi", "600", "ohne.bmp"}, folder.Path()).Out.find(
                "DPI: 600.00\nBreite in mm: 10.16\nHöhe in mm: 6.77\nY-Zeilenabstand in mm: 0.04233\n"),
            std::string::npos);
  for (const std::vector<std::string>& transforms : {std::vector<std::string>{}, {"--rotate"}}) {
    std::vector<std::string> given = transforms, file = transforms;
    given.insert(given.end(), {"-q", "--dpi", "600", "-o", "given.gcode", "ohne.bmp"});
    file.insert(file.end(), {"-q", "-o", "file.gcode", "600.bmp"});
    EXPECT_EQ(RunProgram(kCli, given, folder.Path()).Err, "");
    EXPECT_EQ(RunProgram(kCli, file, folder.Path()).ExitStatus, 0);
    EXPECT_EQ(ReadFileBytes(folder.File("given.gcode")), ReadFileBytes(folder.File("file.gcode")));
  }
  // The loop's last round was the turned one, so file.gcode holds the program of "Drehe BMP".
  EXPECT_EQ(ReadFileBytes(folder.File("file.gcode")), Generated(WindowJob(folder.File("600.bmp"),
                                                                          folder.File("window.gcode"), kUnitCm, "r")));
  // A file's own resolution gives way to --dpi too.
  const TProgramRun over = RunProgram(kCli, {"--info", "--dpi", "300", "600.bmp"}, folder.Path());
  // 240 pixels at 300 dpi is 20.32 mm.
  EXPECT_NE(over.Out.find("DPI: 300.00\nBreite in mm: 20.32\n"), std::string::npos);
}

TEST(CliInfo, ReportsAPictureThatCannotBeRead) {
  TTempFolder folder;
  // A header other than BMP's is refused before anything is printed on standard output.
  WriteFileBytes(folder.File("bad.bmp"), "GIF89a" + std::string(40, '\0'));
  const TProgramRun run = RunProgram(kCli, {"--info", "bad.bmp"}, folder.Path());
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Err, "Bitmap ist ungültig.\n");
  EXPECT_EQ(run.Out, "");
}

TEST(CliHelp, HelpAndVersionGoToStandardOutput) {
  TTempFolder folder;
  const TProgramRun help = RunProgram(kCli, {"--help"}, folder.Path());
  EXPECT_EQ(help.ExitStatus, 0);
  EXPECT_EQ(help.Out.rfind("Aufruf: leiterbahn-cli [OPTIONEN] BILD.bmp\n", 0), 0u);
  // -h gives exactly the same text.
  EXPECT_EQ(RunProgram(kCli, {"-h"}, folder.Path()).Out, help.Out);
  const TProgramRun version = RunProgram(kCli, {"--version"}, folder.Path());
  EXPECT_EQ(version.ExitStatus, 0);
  EXPECT_EQ(version.Out, "leiterbahn-cli " LEITERBAHN_VERSION "\n");
}

// ---- Demo ------------------------------------------------------------------

TEST(CliDemo, TheDemoPictureIsWhatTheGeneratorDrawsAndConverts) {
  TTempFolder folder;
  const std::string demo = LEITERBAHN_DEMO_DIR;
  const TProgramRun draw =
      RunProgram(LEITERBAHN_DRAW_BOARD_PATH, {"drawn.bmp", "945", "709", "600", "1"}, folder.Path());
  ASSERT_EQ(draw.ExitStatus, 0) << draw.Err;
  EXPECT_EQ(ReadFileBytes(folder.File("drawn.bmp")), ReadFileBytes(demo + "/PCB-Demo.bmp"));

  const TProgramRun run =
      RunProgram(kCli, {"-p", demo + "/Parameter.ini", "-o", "demo.gcode", demo + "/PCB-Demo.bmp"}, folder.Path());
  EXPECT_EQ(run.ExitStatus, 0) << run.Err;
  EXPECT_EQ(run.Out.rfind("demo.gcode ausgegeben: ", 0), 0u) << run.Out;
}

}  // namespace
}  // namespace leiterbahn

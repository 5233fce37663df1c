// The programs of the controller profiles: each written out for the worked
// example, and each checked for the lines its firmware rejects or misreads.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "job/controller_profile.h"
#include "raster/gcode_generator.h"
#include "support/firmware_rules.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

using testing_support::GrblFaults;
using testing_support::LinuxCncFaults;
using testing_support::MarlinFaults;
using testing_support::ReadFileBytes;
using testing_support::TTempFolder;

std::string Lines(const std::vector<std::string>& lines) { return testing_support::CrLfLines(lines); }

class ProfileProgramTest : public testing::Test {
 protected:
  std::string GenerateAndRead() {
    Generate(job_, nullptr, nullptr);
    return ReadFileBytes(job_.OutputFileName);
  }

  TTempFolder folder_;
  TGCodeJob job_ = testing_support::WorkedExampleJob(folder_.File("out.gcode"));
};

TEST_F(ProfileProgramTest, BadValueRefusesTheRunBeforeTheFileIsWritten) {
  const std::pair<std::string TGCodeJob::*, const char*> cases[] = {
      {&TGCodeJob::ControllerText, "grb"}, {&TGCodeJob::RapidGapText, "-3"}, {&TGCodeJob::LaserPowerText, "viel"},
      {&TGCodeJob::OverscanText, "x"},     {&TGCodeJob::TrimText, "1"},      {&TGCodeJob::MaxPowerText, "0"}};
  for (const auto& [field, text] : cases) {
    TGCodeJob job = job_;
    job.*field = text;
    SCOPED_TRACE(text);
    EXPECT_THROW(Generate(job, nullptr, nullptr), EControllerValueError);
    EXPECT_FALSE(std::filesystem::exists(job.OutputFileName));
  }
  job_.ControllerText = "grbl";  // "M3" of the worked example has no power
  EXPECT_THROW(Generate(job_, nullptr, nullptr), EControllerValueError);
  EXPECT_FALSE(std::filesystem::exists(job_.OutputFileName));
}

// A profile writes the offsets as typed in its header and works the raster
// from what IntegerValue reads: only a whole number read as it stands may
// pass, or the two would disagree. The classic program keeps its rule.
TEST_F(ProfileProgramTest, AProfileRefusesAnOffsetItWouldReadOtherwise) {
  for (const char* controller : {"grbl", "marlin", "linuxcnc"}) {
    for (const char* offset : {"-10.5", "1e5", "99999999999999999999", "$10", "-5 "}) {
      for (std::string TGCodeJob::*field : {&TGCodeJob::OffsetXText, &TGCodeJob::OffsetYText}) {
        TGCodeJob job = job_;
        job.ControllerText = controller;
        job.LaserPowerText = "255";
        job.*field = offset;
        SCOPED_TRACE(std::string(controller) + " " + offset);
        EXPECT_THROW(Generate(job, nullptr, nullptr), EControllerValueError);
        EXPECT_FALSE(std::filesystem::exists(job.OutputFileName));
        job.ControllerText = "classic";
        EXPECT_NO_THROW(Generate(job, nullptr, nullptr));
        std::filesystem::remove(job.OutputFileName);
      }
    }
  }
  job_.ControllerText = "grbl";
  job_.OrderText = "Zeilen";
  job_.LaserPowerText = "255";
  job_.OffsetXText = "-5";
  const std::string program = GenerateAndRead();
  EXPECT_NE(program.find("\r\nG00 X-5 Y20 F6000\r\n"), std::string::npos);
  EXPECT_NE(program.find("\r\nG00 X-5.00 Y20.00 S0 F6000\r\n"), std::string::npos);
}

// At the far ends of every value a coordinate is still a plain decimal: no
// firmware reads "X-1E23" as meant.
TEST_F(ProfileProgramTest, NoCoordinateIsWrittenWithAnExponent) {
  TBitmap24 picture(40, 3);
  picture.Fill(TPixel::White());
  for (std::int32_t x = 1; x < 40; x += 9) picture.SetPixel(x, 1, TPixel::Black());
  job_.Picture = std::move(picture);
  job_.Width = 40;
  job_.Height = 3;
  job_.PitchX = job_.PitchY = 25.4;  // one pixel per inch
  job_.LaserPowerText = "255";
  job_.BidirectionalText = job_.TrimText = "ja";
  job_.OverscanText = "100";
  job_.RapidGapText = "0,1";
  for (const char* controller : {"classic", "grbl", "marlin", "linuxcnc"}) {
    for (const char* offset : {"-2147483648", "2147483647"}) {
      job_.ControllerText = controller;
      job_.OffsetXText = job_.OffsetYText = offset;
      SCOPED_TRACE(std::string(controller) + " " + offset);
      const std::string program = GenerateAndRead();
      for (const char axis : {'X', 'Y'}) {
        for (std::size_t at = program.find(axis); at != std::string::npos; at = program.find(axis, at + 1)) {
          const std::size_t end = program.find_first_not_of("-0123456789.", at + 1);
          EXPECT_NE(program[end], 'E') << program.substr(at, end - at + 4);
        }
      }
    }
  }
}

// The worked example (3 x 2 pixels at 0.5 mm, copper at columns 0 ... 1 of
// row 0 and 1 ... 2 of row 1) with every block on, upright: the bottom row 1
// is worked at Y20, the top row 0 at Y20.50, each over its three columns
// from X10. grbl homes first, before any other line acts.
TEST_F(ProfileProgramTest, GrblProgramOfTheWorkedExample) {
  job_.ControllerText = "grbl";
  job_.OrderText = "Zeilen";
  job_.LaserPowerText = "1000";
  EXPECT_EQ(GenerateAndRead(), Lines({"; grbl 1.1, Laser-Modus $32=1; die Schrittmotoren schaltet grbl selbst",
                                      "$H",
                                      "G21  ;Alle Werte in mm",
                                      "G90  ;absolute Positionierung verwenden",
                                      "; M201 X500 (grbl: $120, $121)",
                                      "; M204 S500 (grbl: $120, $121)",
                                      "G00 X10 Y20 F6000",
                                      "",
                                      "M4 S0  ;Laser ein, die Leistung steht auf den Fahrbefehlen",
                                      "G01 X8 Y18 S0 F3000",
                                      "G01 X13.50 Y18 S1000 F3000",
                                      "G01 X13.50 Y23.00 S1000 F3000",
                                      "G01 X8 Y23.00 S1000 F3000",
                                      "G01 X8 Y18 S1000 F3000",
                                      "G4 P5  ; 5 Sekunden Pause",
                                      "",
                                      "G00 X10.00 Y20.00 S0 F6000",
                                      "G01 X10.50 S0 F3000",
                                      "G01 X11.50 S1000 F3000",
                                      "G00 X10.00 Y20.50 S0 F6000",
                                      "G01 X11.00 S1000 F3000",
                                      "G01 X11.50 S0 F3000",
                                      "M5",
                                      "G00 X10 Y20",
                                      "; die Schrittmotoren schaltet grbl nach $1 ab",
                                      "M2  ;Programmende"}));
}

// Marlin: the classic header with G28 before any move, no Z for a laser,
// the outline at the raster's power, inline power in the raster.
TEST_F(ProfileProgramTest, MarlinProgramOfTheWorkedExample) {
  job_.ControllerText = "marlin";
  job_.OrderText = "Zeilen";
  job_.LaserPowerText = "80 %";  // of 255
  EXPECT_EQ(GenerateAndRead(), Lines({"M17  ;Schrittmotoren ein",
                                      "G21  ;Alle Werte in mm",
                                      "G90  ;absolute Positionierung verwenden",
                                      "M201 X500",
                                      "M204 S500",
                                      "M5",
                                      "G28",
                                      "G00 X10 Y20 F6000",
                                      "",
                                      "G01 X8 Y18 F3000",
                                      "M3 S204",
                                      "G01 X13.50 Y18 F3000",
                                      "G01 X13.50 Y23.00 F3000",
                                      "G01 X8 Y23.00 F3000",
                                      "G01 X8 Y18 F3000",
                                      "M5",
                                      "G4 P5000  ; 5 Sekunden Pause",
                                      "",
                                      "M3 I S0  ;Laser ein im Inline-Modus, die Leistung steht auf den Fahrbefehlen",
                                      "G00 X10.00 Y20.00 S0 F6000",
                                      "G01 X10.50 S0 F3000",
                                      "G01 X11.50 S204 F3000",
                                      "G00 X10.00 Y20.50 S0 F6000",
                                      "G01 X11.00 S204 F3000",
                                      "G01 X11.50 S0 F3000",
                                      "M5",
                                      "G01 X10 Y20",
                                      "M18 ;Schrittmotoren aus",
                                      "M2  ;Programmende"}));
}

// LinuxCNC: no homing line (the machine is homed before a program runs),
// the acceleration lines as comments, a feed with the first move, the laser
// on the spindle switched by M3 S and M5 around each copper run and off
// before every G0, the pause in seconds, M2 at the end.
TEST_F(ProfileProgramTest, LinuxCncProgramOfTheWorkedExample) {
  job_.ControllerText = "linuxcnc";
  job_.OrderText = "Zeilen";
  job_.LaserPowerText = "1000";
  EXPECT_EQ(GenerateAndRead(), Lines({"; LinuxCNC (RS274/NGC); die Maschine ist vor dem Start referenziert",
                                      "G21  ;Alle Werte in mm",
                                      "G90  ;absolute Positionierung verwenden",
                                      "; M201 X500 (LinuxCNC: MAX_ACCELERATION der INI-Datei)",
                                      "; M204 S500 (LinuxCNC: MAX_ACCELERATION der INI-Datei)",
                                      "G00 X10 Y20 F6000",
                                      "",
                                      "G01 X8 Y18 F3000",
                                      "M3 S1000",
                                      "G01 X13.50 Y18 F3000",
                                      "G01 X13.50 Y23.00 F3000",
                                      "G01 X8 Y23.00 F3000",
                                      "G01 X8 Y18 F3000",
                                      "M5",
                                      "G4 P5  ; 5 Sekunden Pause",
                                      "",
                                      "M5",
                                      "G00 X10.00 Y20.00 F6000",
                                      "G01 X10.50 F3000",
                                      "M3 S1000",
                                      "G01 X11.50 F3000",
                                      "M5",
                                      "G00 X10.00 Y20.50 F6000",
                                      "M3 S1000",
                                      "G01 X11.00 F3000",
                                      "M5",
                                      "G01 X11.50 F3000",
                                      "M5",
                                      "G00 X10 Y20",
                                      "M2  ;Programmende"}));
}

// The header up to its blank line.
std::string Head(const std::string& program) { return program.substr(0, program.find("\r\n\r\n") + 4); }

const std::string kWorkZeroNote =
    "; Nullpunkt: Werkstueckkoordinaten G54, einmal gesetzt mit X0 Y0 an der Ecke des Rohlings und Z0 auf dem "
    "Kupfer (G10 L20 P1 X0 Y0 Z0); sie bleiben beim Referenzieren erhalten";

// In Z mode a profile mills: the header names the work zero, and the tool
// goes up to the safe height before the first move in X and Y (grbl after
// $H); at the end it stands there when the spindle stops.
TEST_F(ProfileProgramTest, MillProgramsGoToTheSafeHeightFirst) {
  job_.ToolMode = kToolModeZFeed;
  job_.ControllerText = "grbl";
  EXPECT_EQ(Head(GenerateAndRead()),
            Lines({"; grbl 1.1, Fraese mit Spindel, Laser-Modus aus ($32=0); die Schrittmotoren schaltet grbl selbst",
                   kWorkZeroNote, "$H", "G21  ;Alle Werte in mm", "G90  ;absolute Positionierung verwenden",
                   "; M201 X500 (grbl: $120, $121)", "; M204 S500 (grbl: $120, $121)", "G00 Z1  ;Sicherheitshoehe",
                   "G00 X10 Y20 F6000", ""}));
  job_.ControllerText = "linuxcnc";
  const std::string program = GenerateAndRead();
  EXPECT_EQ(Head(program),
            Lines({"; LinuxCNC (RS274/NGC); die Maschine ist vor dem Start referenziert", kWorkZeroNote,
                   "G21  ;Alle Werte in mm", "G90  ;absolute Positionierung verwenden",
                   "; M201 X500 (LinuxCNC: MAX_ACCELERATION der INI-Datei)",
                   "; M204 S500 (LinuxCNC: MAX_ACCELERATION der INI-Datei)", "G00 Z1  ;Sicherheitshoehe",
                   "G00 X10 Y20 F6000", ""}));
  EXPECT_TRUE(program.ends_with("\r\nG00 Z1\r\nM5\r\nG00 X10 Y20\r\nM2  ;Programmende\r\n")) << program;
}

// A line of 8 columns with two copper runs 2.5 mm apart, on the classic
// profile (the laser switched by its own commands) with every path option.
TEST_F(ProfileProgramTest, ClassicProfileWithEveryPathOption) {
  TBitmap24 picture(9, 4);
  picture.Fill(TPixel::White());
  for (const std::int32_t x : {2, 8}) picture.SetPixel(x, 1, TPixel::Black());  // line 1: runs 2 and 8
  picture.SetPixel(3, 3, TPixel::Black());                                      // line 3: run 3
  job_.Picture = std::move(picture);
  job_.Width = 9;
  job_.Height = 3;
  job_.Outline = job_.Homing = job_.PauseAfterOutline = false;
  job_.BidirectionalText = job_.TrimText = "ja";
  job_.RapidGapText = "2.5";
  job_.OverscanText = "0.5";
  EXPECT_EQ(
      GenerateAndRead(),
      Lines({"M17  ;Schrittmotoren ein", "G21  ;Alle Werte in mm", "G90  ;absolute Positionierung verwenden",
             "M201 X500", "M204 S500", "G01 X10 Y20", "",
             // line 1, left to right: run 2, a rapid over 2.5 mm, run 8
             "M5", "G00 X10.50 Y20.00 F6000", "G01 X11.00 F3000", "M3", "G01 X11.50 F3000", "M5", "G01 X12.00 F3000",
             "G00 X13.50 F6000", "G01 X14.00 F3000", "M3", "G01 X14.50 F3000", "M5", "G01 X15.00 F3000",
             // line 2 has no copper; line 3, right to left: run 3
             "G00 X12.50 Y21.00 F6000", "G01 X12.00 F3000", "M3", "G01 X11.50 F3000", "M5", "G01 X11.00 F3000", "M5",
             "G01 X10 Y20", "M18 ;Schrittmotoren aus"}));
}

// ---- Lines the firmware would reject or misread ---------------------------------

// Band programs are held to the same rules, also on a picture whose teeth
// make bands along Y.
TEST_F(ProfileProgramTest, NoLineTheFirmwareWouldRejectOrMisread) {
  TBitmap24 rows(30, 8);
  rows.Fill(TPixel::White());
  for (std::int32_t x = 3; x < 27; x += 4) rows.SetPixel(x, 2, TPixel::Black());
  for (std::int32_t x = 1; x < 30; ++x) rows.SetPixel(x, 5, TPixel::Black());
  TBitmap24 comb(30, 8);
  comb.Fill(TPixel::White());
  for (std::int32_t x = 2; x < 28; x += 3)
    for (std::int32_t y = 0; y < 7; ++y) comb.SetPixel(x, y, TPixel::Black());
  for (std::int32_t x = 2; x < 28; ++x) comb.SetPixel(x, 7, TPixel::Black());
  job_.Width = 30;
  job_.Height = 8;
  job_.LaserOnText = "M3 S255";
  struct TProfile {
    const char* Name;
    std::function<std::vector<std::string>(const std::string&, const TGCodeJob&)> Faults;
  };
  const TProfile profiles[] = {{"grbl", GrblFaults}, {"marlin", MarlinFaults}, {"linuxcnc", LinuxCncFaults}};
  for (const TBitmap24* picture : {&rows, &comb}) {
    job_.Picture = *picture;
    for (const TProfile& profile : profiles) {
      for (const int mode : {kToolModeLaser, kToolModeZFeed}) {
        for (const bool blocks : {true, false}) {
          for (const char* options : {"", "all", "bands", "bands, all"}) {
            job_.ControllerText = profile.Name;
            job_.OrderText = std::string(options).starts_with("bands") ? "Bänder" : "Zeilen";
            job_.ToolMode = mode;
            job_.Outline = job_.Homing = job_.PauseAfterOutline = blocks;
            const bool all = std::string(options).ends_with("all");
            job_.BidirectionalText = job_.TrimText = all ? "ja" : "";
            job_.RapidGapText = all ? "1" : "";
            job_.OverscanText = all ? "1" : "";
            SCOPED_TRACE(std::string(picture == &rows ? "rows, " : "comb, ") + profile.Name +
                         (mode == kToolModeZFeed ? ", Z" : ", laser") + (blocks ? ", blocks, " : ", ") + options);
            EXPECT_EQ(profile.Faults(GenerateAndRead(), job_), std::vector<std::string>{});
          }
        }
      }
    }
  }
}

// The faults among `wanted` that a check did not find.
std::vector<std::string> Missing(const std::vector<std::string>& found, const std::vector<std::string>& wanted) {
  std::vector<std::string> missing;
  for (const std::string& fault : wanted)
    if (std::find(found.begin(), found.end(), fault) == found.end()) missing.push_back(fault);
  return missing;
}

const std::vector<std::string> kNone;

// The checks above catch what they are for: each finds the faults of the
// programs written for the other firmwares (the classic worked example:
// M17 on line 1, the feedless G01 on line 6, G28 on line 9, the Z move on
// line 10, the pause on line 19, M18 on line 37; grbl's pause on line 15;
// Marlin's G28 on line 7, its first G00 with S0 and its laser on, line 20).
TEST_F(ProfileProgramTest, EachFirmwaresCheckFindsTheFaultsOfAnotherProfile) {
  job_.LaserOnText = "M3 S255";
  job_.ControllerText = "classic";
  const std::string classic = GenerateAndRead();
  EXPECT_EQ(Missing(GrblFaults(classic, job_),
                    {"1: M17", "4: M201", "5: M204", "6: G1 ohne Vorschub", "9: G28", "10: Z ohne Z-Achse",
                     "19: G4 P5000", "37: M18", "$H nicht die erste Zeile", "kein M2 am Ende"}),
            kNone);
  EXPECT_EQ(Missing(LinuxCncFaults(classic, job_), {"1: M17", "4: M201", "5: M204", "6: G1 ohne Vorschub", "9: G28",
                                                    "19: G4 P5000", "37: M18", "kein M2 am Ende"}),
            kNone);
  EXPECT_EQ(Missing(MarlinFaults(classic, job_), {"6: Bewegung vor G28", "6: G1 ohne Vorschub", "10: Z ohne Z-Achse"}),
            kNone);
  job_.ControllerText = "grbl";
  const std::string grbl = GenerateAndRead();
  EXPECT_EQ(Missing(LinuxCncFaults(grbl, job_), {"2: $H"}), kNone);
  EXPECT_EQ(Missing(MarlinFaults(grbl, job_), {"2: $H", "kein G28", "kein M3 I", "15: G4 P5"}), kNone);
  job_.ControllerText = "marlin";
  const std::string marlin = GenerateAndRead();
  EXPECT_EQ(Missing(LinuxCncFaults(marlin, job_), {"20: S auf einem Fahrbefehl", "20: G0 mit Laser an"}), kNone);
  EXPECT_EQ(Missing(GrblFaults(marlin, job_), {"7: G28"}), kNone);
}

// In Z mode a profile lays the board upright as well: the worked example's
// bottom row 1 at Y20, its top row 0 at Y20.50. The outline is traced at the
// safe height with the spindle off; the spindle starts after it, with its
// spin-up time; the tool plunges at the Z feed to the cut depth before each
// copper run and lifts before every free stretch and rapid.
TEST_F(ProfileProgramTest, MillProgramForGrblOfTheWorkedExample) {
  job_.ToolMode = kToolModeZFeed;
  job_.ControllerText = "grbl";
  job_.OrderText = "Zeilen";
  const std::string program = GenerateAndRead();
  EXPECT_EQ(program.substr(Head(program).size()),
            Lines({"; Umriss in der Sicherheitshoehe, die Spindel steht", "G01 X8 Y18 F3000", "G01 X13.50 Y18 F3000",
                   "G01 X13.50 Y23.00 F3000", "G01 X8 Y23.00 F3000", "G01 X8 Y18 F3000", "G4 P5  ; 5 Sekunden Pause",
                   "", "M3 S1000  ;Spindel ein", "G4 P2  ;Anlaufzeit der Spindel", "", "G00 Z1",
                   "G00 X10.00 Y20.00 F6000", "G01 X10.50 F3000", "G01 Z-0.05 F600", "G01 X11.50 F3000", "G00 Z1",
                   "G00 X10.00 Y20.50 F6000", "G01 Z-0.05 F600", "G01 X11.00 F3000", "G00 Z1", "G01 X11.50 F3000",
                   "M5", "G00 X10 Y20", "; die Schrittmotoren schaltet grbl nach $1 ab", "M2  ;Programmende"}));
}

// Marlin mills with its dwell in milliseconds, the values given: the cut
// depth, the safe height, the spindle's S and its spin-up time.
TEST_F(ProfileProgramTest, MillProgramForMarlinWithItsOwnValues) {
  job_.ToolMode = kToolModeZFeed;
  job_.ControllerText = "marlin";
  job_.OrderText = "Zeilen";
  job_.Outline = false;
  job_.CutDepthText = "-0,1";
  job_.SafeHeightText = "2.5";
  job_.SpindleSpeedText = "12000";
  job_.SpinUpText = "0,5";
  EXPECT_EQ(GenerateAndRead(),
            Lines({"M17  ;Schrittmotoren ein", "G21  ;Alle Werte in mm", "G90  ;absolute Positionierung verwenden",
                   "M201 X500", "M204 S500", "M5", "G28", "G00 Z2.5  ;Sicherheitshoehe", "G00 X10 Y20 F6000", "",
                   "M3 S12000  ;Spindel ein", "G4 P500  ;Anlaufzeit der Spindel", "", "G00 Z2.5",
                   "G00 X10.00 Y20.00 F6000", "G01 X10.50 F3000", "G01 Z-0.1 F600", "G01 X11.50 F3000", "G00 Z2.5",
                   "G00 X10.00 Y20.50 F6000", "G01 Z-0.1 F600", "G01 X11.00 F3000", "G00 Z2.5", "G01 X11.50 F3000",
                   "M5", "G01 X10 Y20", "M18 ;Schrittmotoren aus", "M2  ;Programmende"}));
}

// A bad mill value refuses the run before the file is written, naming the
// key and what it allows; so does a Z feed of 0 for a profile's mill, which
// grbl and LinuxCNC would refuse at the first plunge.
TEST_F(ProfileProgramTest, BadMillValueRefusesTheRun) {
  job_.ToolMode = kToolModeZFeed;
  job_.ControllerText = "grbl";
  const std::string depth = "ist die Z-Höhe des Schnitts in mm unter der Kupferoberfläche (Z0): kleiner als 0 und ab "
                            "-5, höchstens drei Nachkommastellen, etwa -0.05 oder -0,1";
  const std::string height = "ist die Z-Höhe der Leerfahrten in mm über der Kupferoberfläche (Z0): größer als 0 und "
                             "bis 100, höchstens drei Nachkommastellen, etwa 1 oder 2,5";
  const std::string speed = "ist das S des M3, eine ganze Zahl von 1 bis 1000000, etwa 1000 oder 12000";
  const std::string spinUp = "ist eine Zeit in Sekunden von 0 bis 60, höchstens drei Nachkommastellen, etwa 2 oder 0,5";
  struct TCase {
    std::string TGCodeJob::*Field;
    const char* Text;
    std::string Message;
  };
  const TCase cases[] = {
      {&TGCodeJob::CutDepthText, "0.05", "Frästiefe \"0.05\" ist nicht erlaubt; erlaubt " + depth},
      {&TGCodeJob::CutDepthText, "0", "Frästiefe \"0\" ist nicht erlaubt; erlaubt " + depth},
      {&TGCodeJob::CutDepthText, "-5.5", "Frästiefe \"-5.5\" ist nicht erlaubt; erlaubt " + depth},
      {&TGCodeJob::CutDepthText, "-0.0505", "Frästiefe \"-0.0505\" ist nicht erlaubt; erlaubt " + depth},
      {&TGCodeJob::CutDepthText, "tief", "Frästiefe \"tief\" ist nicht erlaubt; erlaubt " + depth},
      {&TGCodeJob::SafeHeightText, "0", "Sicherheitshöhe \"0\" ist nicht erlaubt; erlaubt " + height},
      {&TGCodeJob::SafeHeightText, "-1", "Sicherheitshöhe \"-1\" ist nicht erlaubt; erlaubt " + height},
      {&TGCodeJob::SafeHeightText, "101", "Sicherheitshöhe \"101\" ist nicht erlaubt; erlaubt " + height},
      {&TGCodeJob::SpindleSpeedText, "0", "Spindeldrehzahl \"0\" ist nicht erlaubt; erlaubt " + speed},
      {&TGCodeJob::SpindleSpeedText, "12.5", "Spindeldrehzahl \"12.5\" ist nicht erlaubt; erlaubt " + speed},
      {&TGCodeJob::SpindleSpeedText, "1000001", "Spindeldrehzahl \"1000001\" ist nicht erlaubt; erlaubt " + speed},
      {&TGCodeJob::SpinUpText, "61", "Anlaufzeit \"61\" ist nicht erlaubt; erlaubt " + spinUp},
      {&TGCodeJob::SpinUpText, "-1", "Anlaufzeit \"-1\" ist nicht erlaubt; erlaubt " + spinUp},
      {&TGCodeJob::ZSpeedText, "0",
       "Z-Geschwindigkeit \"0\" ist nicht erlaubt; erlaubt ist zum Fräsen mit grbl, Marlin oder LinuxCNC eine "
       "Geschwindigkeit in mm/s größer als 0, etwa 5: mit ihr taucht das Werkzeug ein"},
  };
  for (const TCase& c : cases) {
    TGCodeJob job = job_;
    job.*c.Field = c.Text;
    SCOPED_TRACE(c.Text);
    try {
      Generate(job, nullptr, nullptr);
      ADD_FAILURE() << "not refused";
    } catch (const EControllerValueError& e) {
      EXPECT_EQ(e.what(), c.Message);
    }
    EXPECT_FALSE(std::filesystem::exists(job.OutputFileName));
  }
}

// Every profile's mill program, of the raster in rows and in bands and of
// the rings, with and without the blocks, at the default values and at
// others: each cut at the cut depth with the spindle on and up to speed,
// each travel at the safe height, and no line its firmware rejects.
TEST_F(ProfileProgramTest, MillProgramsCutAtTheDepthWithTheSpindleOn) {
  TBitmap24 comb(30, 8);
  comb.Fill(TPixel::White());
  for (std::int32_t x = 2; x < 28; x += 3)
    for (std::int32_t y = 0; y < 7; ++y) comb.SetPixel(x, y, TPixel::Black());
  for (std::int32_t x = 2; x < 28; ++x) comb.SetPixel(x, 7, TPixel::Black());
  job_.Picture = std::move(comb);
  job_.Width = 30;
  job_.Height = 8;
  job_.ToolMode = kToolModeZFeed;
  struct TProfile {
    const char* Name;
    std::function<std::vector<std::string>(const std::string&, const TGCodeJob&)> Faults;
  };
  const TProfile profiles[] = {{"grbl", GrblFaults}, {"marlin", MarlinFaults}, {"linuxcnc", LinuxCncFaults}};
  struct TValues {
    const char* CutDepth;
    const char* SafeHeight;
    const char* SpinUp;
    testing_support::TMillHeights Heights;
  };
  const TValues values[] = {{"", "", "", {-0.05, 1, true}}, {"-0.125", "3", "0", {-0.125, 3, false}}};
  for (const TProfile& profile : profiles) {
    for (const char* form : {"Zeilen", "Bänder", "Ringe"}) {
      for (const bool blocks : {true, false}) {
        for (const TValues& v : values) {
          job_.ControllerText = profile.Name;
          job_.OrderText = std::string(form) == "Zeilen" ? "Zeilen" : "Bänder";
          job_.IsolationText = std::string(form) == "Ringe" ? "2" : "";
          job_.AcceptNarrowGaps = true;
          job_.BeamText = "0.5";  // a beam of the worked example's cell: a narrower one is refused
          job_.Outline = job_.Homing = job_.PauseAfterOutline = blocks;
          job_.CutDepthText = v.CutDepth;
          job_.SafeHeightText = v.SafeHeight;
          job_.SpinUpText = v.SpinUp;
          SCOPED_TRACE(std::string(profile.Name) + ", " + form + (blocks ? ", blocks, " : ", ") + v.CutDepth);
          const std::string program = GenerateAndRead();
          EXPECT_EQ(profile.Faults(program, job_), std::vector<std::string>{});
          EXPECT_EQ(testing_support::MillFaults(program, v.Heights), std::vector<std::string>{});
        }
      }
    }
  }
}

// Marlin draws the outline at the raster's power, also as a share of the
// maximum: every power of the program is S0 or that power.
TEST_F(ProfileProgramTest, MarlinDrawsTheOutlineAtTheRastersPower) {
  job_.ControllerText = "marlin";
  job_.LaserOnText = "M3 S255";
  for (const char* order : {"Zeilen", "Bänder"}) {
    for (const char* power : {"80 %", "100"}) {
      job_.OrderText = order;
      job_.LaserPowerText = power;
      SCOPED_TRACE(std::string(order) + " " + power);
      const std::string s = std::string(power) == "100" ? "S100" : "S204";
      const std::string program = GenerateAndRead();
      EXPECT_NE(program.find("\r\nM3 " + s + "\r\n"), std::string::npos);
      std::size_t others = 0;
      for (const testing_support::TLine& l : testing_support::ActingLines(program)) {
        if (testing_support::HasWord(l.Code, "M204")) continue;  // its S is an acceleration
        std::istringstream words(l.Code);
        for (std::string w; words >> w;)
          if (w[0] == 'S' && w != "S0" && w != s) ++others;
      }
      EXPECT_EQ(others, 0u) << program;
    }
  }
}

// The mill's check finds what the Z program of the classic form does on a
// mill (it works at Z0.05 above the surface, its first move comes before
// any Z), and a cut without the spindle's start or its spin-up time.
TEST_F(ProfileProgramTest, TheMillCheckFindsWhatAMillWouldDoWrong) {
  job_.ToolMode = kToolModeZFeed;
  job_.Outline = false;
  const std::vector<std::string> classic = testing_support::MillFaults(GenerateAndRead(), {});
  EXPECT_EQ(Missing(classic, {"6: X/Y vor der Sicherheitshöhe", "kein Schnitt", "am Ende nicht in der Sicherheitshöhe"}),
            kNone);
  job_.ControllerText = "grbl";
  job_.OrderText = "Zeilen";
  const std::string mill = GenerateAndRead();
  ASSERT_EQ(testing_support::MillFaults(mill, {}), kNone);
  auto without = [&](const std::string& line) {
    std::string edited = mill;
    edited.erase(edited.find(line + "\r\n"), line.size() + 2);
    return testing_support::MillFaults(edited, {});
  };
  const std::vector<std::string> notTurning = {"16: Eintauchen ohne laufende Spindel",
                                               "17: Schnitt ohne laufende Spindel"};
  EXPECT_EQ(Missing(without("G4 P2  ;Anlaufzeit der Spindel"), notTurning), kNone);
  EXPECT_EQ(Missing(without("M3 S1000  ;Spindel ein"), notTurning), kNone);
  std::string dragged = mill;  // no lift before the rapid to the second line: it drags through the copper
  dragged.erase(dragged.find("G00 Z1\r\nG00 X10.00 Y20.50"), 8);
  EXPECT_EQ(Missing(testing_support::MillFaults(dragged, {}), {"19: Eilgang im Kupfer"}), kNone);
}

}  // namespace
}  // namespace leiterbahn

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

// Marlin: the classic header, homing and outline, inline power in the raster.
TEST_F(ProfileProgramTest, MarlinProgramOfTheWorkedExample) {
  job_.ControllerText = "marlin";
  job_.OrderText = "Zeilen";
  job_.LaserPowerText = "80 %";  // of 255
  EXPECT_EQ(GenerateAndRead(), Lines({"M17  ;Schrittmotoren ein",
                                      "G21  ;Alle Werte in mm",
                                      "G90  ;absolute Positionierung verwenden",
                                      "M201 X500",
                                      "M204 S500",
                                      "G01 X10 Y20",
                                      "",
                                      "M5",
                                      "G28",
                                      "G01 Z5 F600",
                                      "",
                                      "G01 X8 Y18 F3000",
                                      "M3",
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

// In Z-feed mode the profiles lower the tool to the work height after the
// move to the offset, grbl after $H; the raster is the classic one.
TEST_F(ProfileProgramTest, ZFeedProgramsMoveZAfterTheOffset) {
  job_.ToolMode = kToolModeZFeed;
  job_.ControllerText = "grbl";
  EXPECT_EQ(Head(GenerateAndRead()), Lines({"; grbl 1.1, Laser-Modus $32=1; die Schrittmotoren schaltet grbl selbst",
                                            "$H", "G21  ;Alle Werte in mm", "G90  ;absolute Positionierung verwenden",
                                            "; M201 X500 (grbl: $120, $121)", "; M204 S500 (grbl: $120, $121)",
                                            "G00 X10 Y20 F6000", "G01 Z5 F600", ""}));
  job_.ControllerText = "linuxcnc";
  const std::string program = GenerateAndRead();
  EXPECT_EQ(Head(program),
            Lines({"; LinuxCNC (RS274/NGC); die Maschine ist vor dem Start referenziert", "G21  ;Alle Werte in mm",
                   "G90  ;absolute Positionierung verwenden", "; M201 X500 (LinuxCNC: MAX_ACCELERATION der INI-Datei)",
                   "; M204 S500 (LinuxCNC: MAX_ACCELERATION der INI-Datei)", "G00 X10 Y20 F6000", "G01 Z5 F600", ""}));
  EXPECT_TRUE(program.ends_with("\r\nM5\r\nG00 X10 Y20\r\nM2  ;Programmende\r\n"));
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
// Marlin's first G00 with S0 and its laser on, line 22).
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
  job_.ControllerText = "grbl";
  const std::string grbl = GenerateAndRead();
  EXPECT_EQ(Missing(LinuxCncFaults(grbl, job_), {"2: $H"}), kNone);
  EXPECT_EQ(Missing(MarlinFaults(grbl, job_), {"2: $H", "kein G28", "kein M3 I", "15: G4 P5"}), kNone);
  job_.ControllerText = "marlin";
  const std::string marlin = GenerateAndRead();
  EXPECT_EQ(Missing(LinuxCncFaults(marlin, job_), {"22: S auf einem Fahrbefehl", "22: G0 mit Laser an"}), kNone);
  EXPECT_EQ(Missing(GrblFaults(marlin, job_), {"9: G28"}), kNone);
}

// In Z-feed mode a profile lays the board upright as well: the worked
// example's bottom row 1 at Y20, its top row 0 at Y20.50, the tool lowered
// over copper and lifted before every rapid and at the end.
TEST_F(ProfileProgramTest, ZFeedProgramForGrblLaysTheBoardUpright) {
  job_.ToolMode = kToolModeZFeed;
  job_.ControllerText = "grbl";
  job_.OrderText = "Zeilen";
  const std::string program = GenerateAndRead();
  EXPECT_EQ(GrblFaults(program, job_), std::vector<std::string>{});
  EXPECT_NE(program.find("\r\nM3\r\nG01 X13.50 Y18 F3000\r\n"), std::string::npos);  // the outline as classic
  EXPECT_NE(program.find(Lines({"G4 P5  ; 5 Sekunden Pause", "", "G01 Z0 F3000", "G00 X10.00 Y20.00 F6000",
                                "G01 X10.50 F3000", "G01 Z0.05 F3000", "G01 X11.50 F3000", "G01 Z0 F3000",
                                "G00 X10.00 Y20.50 F6000", "G01 Z0.05 F3000", "G01 X11.00 F3000", "G01 Z0 F3000",
                                "G01 X11.50 F3000", "M5", "G00 X10 Y20"})),
            std::string::npos)
      << program;
}

}  // namespace
}  // namespace leiterbahn

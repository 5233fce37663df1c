#include "job/controller_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "raster/gcode_generator.h"
#include "support/firmware_rules.h"
#include "support/temp_folder.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TTempFolder;

std::string Lines(const std::vector<std::string>& lines) { return testing_support::CrLfLines(lines); }

// ---- Reading the values -------------------------------------------------------

struct TValueCase {
  std::function<void()> Read;
  const char* Message;  // nullptr: accepted
};

TEST(ControllerValuesTest, AcceptTheAllowedValuesAndNameKeyAndAllowedValuesOtherwise) {
  const TValueCase cases[] = {
      {[] { ParseController("grbl", "Steuerung:"); }, nullptr},
      {[] { ParseController(" marlin ", "Steuerung:"); }, nullptr},
      {[] { ParseController("grb", "Steuerung:"); },
       "Steuerung \"grb\" ist nicht erlaubt; erlaubt sind classic, grbl, marlin"},
      {[] { ParseController("grbl2", "--controller"); },
       "--controller \"grbl2\" ist nicht erlaubt; erlaubt sind classic, grbl, marlin"},
      // The words in either case, as users type them.
      {[] { ParseController("GRBL", "--controller"); }, nullptr},
      {[] { ParseController(" Marlin", "Steuerung:"); }, nullptr},
      {[] { ParseSwitch("Ja", "Beidseitig scannen:"); }, nullptr},
      {[] { ParseSwitch("NEIN", "Zeilen kuerzen:"); }, nullptr},
      // Lengths of the raster path up to 100 mm.
      {[] { ParseMillimetres("100", "Ueberlauf:"); }, nullptr},
      {[] { ParseMillimetres("100.01", "Ueberlauf:"); },
       "Ueberlauf \"100.01\" ist nicht erlaubt; erlaubt ist eine Länge in mm von 0 bis 100"},
      {[] { ParseMillimetres("1000000000", "--overscan"); },
       "--overscan \"1000000000\" ist nicht erlaubt; erlaubt ist eine Länge in mm von 0 bis 100"},
      {[] { ParseMillimetres("99999999999999999999999", "Ueberlauf:"); },
       "Ueberlauf \"99999999999999999999999\" ist nicht erlaubt; erlaubt ist eine Länge in mm von 0 bis 100"},
      {[] { ParsePositiveMillimetres("100,0", "Eilgang ab Luecke:"); }, nullptr},
      {[] { ParsePositiveMillimetres("1000", "--rapid-gap"); },
       "--rapid-gap \"1000\" ist nicht erlaubt; erlaubt ist eine Länge in mm größer als 0 und bis 100"},
      // The offsets of a profile: whole numbers read as they stand.
      {[] { CheckProfileOffset("-5", "X-Offset:"); }, nullptr},
      {[] { CheckProfileOffset(" 8", "Y-Offset:"); }, nullptr},
      {[] { CheckProfileOffset("-2147483648", "X-Offset:"); }, nullptr},
      {[] { CheckProfileOffset("-10.5", "X-Offset:"); },
       "X-Offset \"-10.5\" ist nicht erlaubt; erlaubt ist bei grbl und Marlin eine ganze Zahl in mm, etwa 10 oder -5"},
      {[] { CheckProfileOffset("1e5", "X-Offset:"); },
       "X-Offset \"1e5\" ist nicht erlaubt; erlaubt ist bei grbl und Marlin eine ganze Zahl in mm, etwa 10 oder -5"},
      {[] { CheckProfileOffset("99999999999999999999", "Y-Offset:"); },
       "Y-Offset \"99999999999999999999\" ist nicht erlaubt; erlaubt ist bei grbl und Marlin eine ganze Zahl in "
       "mm, etwa 10 oder -5"},
      {[] { CheckProfileOffset("-5 ", "X-Offset:"); },
       "X-Offset \"-5 \" ist nicht erlaubt; erlaubt ist bei grbl und Marlin eine ganze Zahl in mm, etwa 10 oder -5"},
      {[] { CheckProfileOffset("12 mm", "X-Offset:"); },
       "X-Offset \"12 mm\" ist nicht erlaubt; erlaubt ist bei grbl und Marlin eine ganze Zahl in mm, etwa 10 oder "
       "-5"},
      {[] { CheckProfileOffset("", "Y-Offset:"); },
       "Y-Offset \"\" ist nicht erlaubt; erlaubt ist bei grbl und Marlin eine ganze Zahl in mm, etwa 10 oder -5"},
      {[] { ParseSwitch("vielleicht", "Beidseitig scannen:"); },
       "Beidseitig scannen \"vielleicht\" ist nicht erlaubt; erlaubt sind ja, nein"},
      {[] { ParsePositiveMillimetres("-3", "--rapid-gap"); },
       "--rapid-gap \"-3\" ist nicht erlaubt; erlaubt ist eine Länge in mm größer als 0, etwa 3 oder 2.5"},
      {[] { ParsePositiveMillimetres("0", "Eilgang ab Luecke:"); },
       "Eilgang ab Luecke \"0\" ist nicht erlaubt; erlaubt ist eine Länge in mm größer als 0, etwa 3 oder 2.5"},
      {[] { ParseMillimetres("2 mm", "Ueberlauf:"); },
       "Ueberlauf \"2 mm\" ist nicht erlaubt; erlaubt ist eine Länge in mm ab 0, etwa 0, 3 oder 2.5"},
      {[] { ParseMillimetres("1.2.3", "Ueberlauf:"); },
       "Ueberlauf \"1.2.3\" ist nicht erlaubt; erlaubt ist eine Länge in mm ab 0, etwa 0, 3 oder 2.5"},
      {[] { ParseLaserPower("viel", "Laserleistung:"); },
       "Laserleistung \"viel\" ist nicht erlaubt; erlaubt ist eine Zahl größer als 0, etwa 255 oder 1000"},
      {[] { ParseLaserPower("0", "--laser-power"); },
       "--laser-power \"0\" ist nicht erlaubt; erlaubt ist eine Zahl größer als 0, etwa 255 oder 1000"},
      {[] { ParseLaserPower("1e3", "--laser-power"); },
       "--laser-power \"1e3\" ist nicht erlaubt; erlaubt ist eine Zahl größer als 0, etwa 255 oder 1000"},
  };
  for (const TValueCase& c : cases) {
    SCOPED_TRACE(c.Message ? c.Message : "accepted");
    if (c.Message == nullptr) {
      EXPECT_NO_THROW(c.Read());
      continue;
    }
    try {
      c.Read();
      ADD_FAILURE() << "accepted";
    } catch (const EControllerValueError& error) {
      EXPECT_STREQ(error.what(), c.Message);
    }
  }
  EXPECT_EQ(ParseMillimetres("2,5", "Ueberlauf:"), 2.5);
  EXPECT_EQ(ParsePositiveMillimetres(" 3 ", "--rapid-gap"), 3.0);
  EXPECT_EQ(ParseLaserPower(" 1000", "Laserleistung:"), "1000");
  EXPECT_EQ(ParseController("GRBL", "Steuerung:"), TController::Grbl);
  EXPECT_EQ(ParseController("MARLIN", "Steuerung:"), TController::Marlin);
  EXPECT_TRUE(ParseSwitch("JA", "Zeilen kuerzen:"));
  EXPECT_FALSE(ParseSwitch("Nein", "Zeilen kuerzen:"));
}

TEST(ControllerValuesTest, EmptyTextsGiveTheClassicProgram) {
  const TControllerSettings s = ReadControllerSettings({}, "", true);
  EXPECT_EQ(s.Controller, TController::Classic);
  EXPECT_FALSE(s.Path.AnyOn());
  EXPECT_EQ(s.LaserPower, "");
}

TEST(ControllerValuesTest, PowerComesFromTheKeyOrTheLaserOnCommandAndIsNeverMadeUp) {
  TControllerTexts texts;
  texts.Controller = "grbl";
  EXPECT_EQ(ReadControllerSettings(texts, "M3 S255 ;an", true).LaserPower, "255");
  EXPECT_EQ(ReadControllerSettings(texts, "m3 s800", true).LaserPower, "800");
  texts.LaserPower = "1000";
  EXPECT_EQ(ReadControllerSettings(texts, "M3 S255", true).LaserPower, "1000");  // the key wins
  texts.LaserPower = "";
  EXPECT_EQ(ReadControllerSettings(texts, "M3", false).LaserPower, "");  // a Z-feed program needs none
  for (const char* command : {"M3", "M3 S0", "M3 ;Start"}) {
    SCOPED_TRACE(command);
    EXPECT_THROW(ReadControllerSettings(texts, command, true), EControllerValueError);
  }
  texts.Controller = "classic";
  EXPECT_NO_THROW(ReadControllerSettings(texts, "M3", true));
}

// ---- Programs ---------------------------------------------------------------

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
  const std::pair<std::string TGCodeJob::*, const char*> cases[] = {{&TGCodeJob::ControllerText, "grb"},
                                                                    {&TGCodeJob::RapidGapText, "-3"},
                                                                    {&TGCodeJob::LaserPowerText, "viel"},
                                                                    {&TGCodeJob::OverscanText, "x"},
                                                                    {&TGCodeJob::TrimText, "1"}};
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
  for (const char* controller : {"grbl", "marlin"}) {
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
  for (const char* controller : {"classic", "grbl", "marlin"}) {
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
// row 0 and 1 ... 2 of row 1) for grbl, upright: the bottom row 1 is worked
// at Y20, the top row 0 at Y20.50, each over its three columns from X10.
TEST_F(ProfileProgramTest, GrblProgramOfTheWorkedExample) {
  job_.ControllerText = "grbl";
  job_.LaserPowerText = "1000";
  EXPECT_EQ(GenerateAndRead(), Lines({"; grbl 1.1, Laser-Modus $32=1; die Schrittmotoren schaltet grbl selbst",
                                      "G21  ;Alle Werte in mm",
                                      "G90  ;absolute Positionierung verwenden",
                                      "; M201 X500 (grbl: $120, $121)",
                                      "; M204 S500 (grbl: $120, $121)",
                                      "G00 X10 Y20 F6000",
                                      "",
                                      "M5",
                                      "$H",
                                      "G01 Z5 F600",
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
                                      "; die Schrittmotoren schaltet grbl nach $1 ab"}));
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

using testing_support::GrblFaults;
using testing_support::MarlinFaults;

TEST_F(ProfileProgramTest, NoLineTheFirmwareWouldRejectOrMisread) {
  TBitmap24 picture(30, 8);
  picture.Fill(TPixel::White());
  for (std::int32_t x = 3; x < 27; x += 4) picture.SetPixel(x, 2, TPixel::Black());
  for (std::int32_t x = 1; x < 30; ++x) picture.SetPixel(x, 5, TPixel::Black());
  job_.Picture = std::move(picture);
  job_.Width = 30;
  job_.Height = 8;
  job_.LaserOnText = "M3 S255";
  struct TProfile {
    const char* Name;
    std::function<std::vector<std::string>(const std::string&)> Faults;
  };
  const TProfile profiles[] = {{"grbl", GrblFaults}, {"marlin", MarlinFaults}};
  for (const TProfile& profile : profiles) {
    for (const bool blocks : {true, false}) {
      for (const char* options : {"", "all"}) {
        job_.ControllerText = profile.Name;
        job_.Outline = job_.Homing = job_.PauseAfterOutline = blocks;
        const bool all = std::string(options) == "all";
        job_.BidirectionalText = job_.TrimText = all ? "ja" : "";
        job_.RapidGapText = all ? "1" : "";
        job_.OverscanText = all ? "1" : "";
        SCOPED_TRACE(std::string(profile.Name) + (blocks ? ", blocks" : "") + (all ? ", all options" : ""));
        EXPECT_EQ(profile.Faults(GenerateAndRead()), std::vector<std::string>{});
      }
    }
  }
}

// In Z-feed mode a profile lays the board upright as well: the worked
// example's bottom row 1 at Y20, its top row 0 at Y20.50, the tool lowered
// over copper and lifted before every rapid and at the end.
TEST_F(ProfileProgramTest, ZFeedProgramForGrblLaysTheBoardUpright) {
  job_.ToolMode = kToolModeZFeed;
  job_.ControllerText = "grbl";
  const std::string program = GenerateAndRead();
  EXPECT_EQ(GrblFaults(program), std::vector<std::string>{});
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

/*
 * Checks how controller-profile texts are read: the controller word, yes/no switches, millimetre
 * lengths, whole-number offsets and the laser power. Each value is either accepted or refused with
 * an EControllerValueError whose message quotes the text and says what is allowed.
 * ReadControllerSettings combines these texts with the laser-on command. It takes the power from
 * the LaserPower key first and from that command's S word otherwise, and turns a percentage into a
 * share of the controller's maximum. The last test ties every row of kControllerProfiles to its
 * word and to ProfileOf.
 */
#include "job/controller_profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace leiterbahn {
namespace {

// ---- Reading the values -------------------------------------------------------

struct TValueCase {
  // Calls one parser for its throw or its silence only; the returned value is dropped here and
  // checked on its own after the loop.
  std::function<void()> Read;
  // Otherwise the exact what() text, compared with EXPECT_STREQ; a key given as "Steuerung:"
  // appears without its colon in the message, while "--controller" is quoted as it stands.
  const char* Message;  // nullptr: accepted
};

TEST(ControllerValuesTest, AcceptTheAllowedValuesAndNameKeyAndAllowedValuesOtherwise) {
  const TValueCase cases[] = {
      {[] { ParseController("grbl", "Steuerung:"); }, nullptr},
      {[] { ParseController(" marlin ", "Steuerung:"); }, nullptr},
      {[] { ParseController("grb", "Steuerung:"); },
       "Steuerung \"grb\" ist nicht erlaubt; erlaubt sind classic, grbl, marlin, linuxcnc"},
      {[] { ParseController("grbl2", "--controller"); },
       "--controller \"grbl2\" ist nicht erlaubt; erlaubt sind classic, grbl, marlin, linuxcnc"},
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
       "X-Offset \"-10.5\" ist nicht erlaubt; erlaubt ist bei grbl, Marlin und LinuxCNC eine ganze Zahl in mm, etwa 10 "
       "oder -5"},
      {[] { CheckProfileOffset("1e5", "X-Offset:"); },
       "X-Offset \"1e5\" ist nicht erlaubt; erlaubt ist bei grbl, Marlin und LinuxCNC eine ganze Zahl in mm, etwa 10 "
       "oder -5"},
      {[] { CheckProfileOffset("99999999999999999999", "Y-Offset:"); },
       "Y-Offset \"99999999999999999999\" ist nicht erlaubt; erlaubt ist bei grbl, Marlin und LinuxCNC eine ganze Zahl "
       "in "
       "mm, etwa 10 oder -5"},
      {[] { CheckProfileOffset("-5 ", "X-Offset:"); },
       "X-Offset \"-5 \" ist nicht erlaubt; erlaubt ist bei grbl, Marlin und LinuxCNC eine ganze Zahl in mm, etwa 10 "
       "oder -5"},
      {[] { CheckProfileOffset("12 mm", "X-Offset:"); },
       "X-Offset \"12 mm\" ist nicht erlaubt; erlaubt ist bei grbl, Marlin und LinuxCNC eine ganze Zahl in mm, etwa 10 "
       "oder "
       "-5"},
      {[] { CheckProfileOffset("", "Y-Offset:"); },
       "Y-Offset \"\" ist nicht erlaubt; erlaubt ist bei grbl, Marlin und LinuxCNC eine ganze Zahl in mm, etwa 10 oder "
       "-5"},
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
      {[] { ParseLaserPower("viel", "Laserleistung:", 1000); },
       "Laserleistung \"viel\" ist nicht erlaubt; erlaubt ist eine Zahl größer als 0, etwa 255 oder 1000, oder ein "
       "Anteil der Maximalleistung über 0 % bis 100 %, "
       "etwa 80 %"},
      {[] { ParseLaserPower("0", "--laser-power", 1000); },
       "--laser-power \"0\" ist nicht erlaubt; erlaubt ist eine Zahl größer als 0, etwa 255 oder 1000, oder ein Anteil "
       "der Maximalleistung über 0 % bis 100 %, "
       "etwa 80 %"},
      {[] { ParseLaserPower("1e3", "--laser-power", 1000); },
       "--laser-power \"1e3\" ist nicht erlaubt; erlaubt ist eine Zahl größer als 0, etwa 255 oder 1000, oder ein "
       "Anteil der Maximalleistung über 0 % bis 100 %, "
       "etwa 80 %"},
  };
  // Each row runs under a trace of its expected message, so a failure names the row it came from.
  for (const TValueCase& c : cases) {
    SCOPED_TRACE(c.Message ? c.Message : "accepted");
    if (c.Message == nullptr) {
      EXPECT_NO_THROW(c.Read());
      continue;
    }
    // ADD_FAILURE rather than FAIL keeps the loop going, so one wrongly accepted row does not hide
    // the rows after it.
    try {
      c.Read();
      ADD_FAILURE() << "accepted";
    } catch (const EControllerValueError& error) {
      EXPECT_STREQ(error.what(), c.Message);
    }
  }
  // The values themselves: "2,5" shows a decimal comma is read as a point, and ParseLaserPower
  // returns the trimmed text as a string, not a number.
  EXPECT_EQ(ParseMillimetres("2,5", "Ueberlauf:"), 2.5);
  EXPECT_EQ(ParsePositiveMillimetres(" 3 ", "--rapid-gap"), 3.0);
  EXPECT_EQ(ParseLaserPower(" 1000", "Laserleistung:", 1000), "1000");
  // Case is folded for controller words as for switches, so "MARLIN" and "GRBL" pick their rows.
  EXPECT_EQ(ParseController("GRBL", "Steuerung:"), TController::Grbl);
  EXPECT_EQ(ParseController("MARLIN", "Steuerung:"), TController::Marlin);
  EXPECT_TRUE(ParseSwitch("JA", "Zeilen kuerzen:"));
  EXPECT_FALSE(ParseSwitch("Nein", "Zeilen kuerzen:"));
}

// With no texts and an empty laser-on command the classic controller is chosen with every path
// option off and no power, even though the third argument asks for a power; classic needs none, as
// the end of the next test also shows.
TEST(ControllerValuesTest, EmptyTextsGiveTheClassicProgram) {
  const TControllerSettings s = ReadControllerSettings({}, "", true);
  EXPECT_EQ(s.Controller, TController::Classic);
  EXPECT_FALSE(s.Path.AnyOn());
  EXPECT_EQ(s.LaserPower, "");
}

// The power comes from the LaserPower key if set, else from the S word of the laser-on command,
// read in either case and only before a ';' comment; the third argument says whether a power is
// needed at all.
TEST(ControllerValuesTest, PowerComesFromTheKeyOrTheLaserOnCommandAndIsNeverMadeUp) {
  TControllerTexts texts;
  texts.Controller = "grbl";
  EXPECT_EQ(ReadControllerSettings(texts, "M3 S255 ;an", true).LaserPower, "255");
  EXPECT_EQ(ReadControllerSettings(texts, "m3 s800", true).LaserPower, "800");
  texts.LaserPower = "1000";
  EXPECT_EQ(ReadControllerSettings(texts, "M3 S255", true).LaserPower, "1000");  // the key wins
  texts.LaserPower = "";
  EXPECT_EQ(ReadControllerSettings(texts, "M3", false).LaserPower, "");  // a Z-feed program needs none
  // Under grbl with power needed, each of these is refused: no S word, a zero S, and a command
  // whose only text after M3 is a comment.
  for (const char* command : {"M3", "M3 S0", "M3 ;Start"}) {
    SCOPED_TRACE(command);
    EXPECT_THROW(ReadControllerSettings(texts, command, true), EControllerValueError);
  }
  // The classic controller accepts a laser-on command with no S even when power is needed.
  texts.Controller = "classic";
  EXPECT_NO_THROW(ReadControllerSettings(texts, "M3", true));
}

// Fills only the three power keys; an empty MaxPower leaves the controller's own maximum in force,
// 1000 for grbl and 255 for marlin and classic by the cases below.
TControllerTexts PowerTexts(const char* controller, const char* power, const char* maxPower) {
  TControllerTexts texts;
  texts.Controller = controller;
  texts.LaserPower = power;
  texts.MaxPower = maxPower;
  return texts;
}

// A power in percent is a share of the controller's maximum, rounded half
// up to a whole S; a bare number is the S as typed.
TEST(ControllerValuesTest, APowerInPercentIsAShareOfTheMaximum) {
  struct TCase {
    const char* Controller;
    const char* Power;
    const char* MaxPower;
    const char* S;
  };
  // Worked: marlin 80 % is 0.8 × 255 = 204; 50 % is 127.5, rounded half up to 128; linuxcnc has no
  // maximum of its own, so it is given 100, and 80 % of that is 80.
  const TCase cases[] = {
      {"grbl", "80%", "", "800"},                                              // grbl's $30 is 1000 by default
      {"grbl", " 80 % ", "", "800"},       {"marlin", "80 %", "", "204"},      // Marlin's PWM runs to 255
      {"classic", "80 %", "", "204"},      {"marlin", "50 %", "", "128"},      // 127.5, a half rounded up
      {"grbl", "0,05 %", "", "1"},                                             // 0.5 exactly, not 0.4999...
      {"grbl", "12,5 %", "", "125"},       {"marlin", "33.3333 %", "", "85"},  // 84.9999
      {"grbl", "100 %", "24000", "24000"}, {"linuxcnc", "80 %", "100", "80"},
      {"marlin", "255", "", "255"},  // a bare number as typed
      {"grbl", "0.8", "100", "0.8"},
  };
  // The laser-on command "M3" carries no S, so each expected value comes from the key alone.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Controller) + " " + c.Power + " of " + c.MaxPower);
    EXPECT_EQ(ReadControllerSettings(PowerTexts(c.Controller, c.Power, c.MaxPower), "M3", true).LaserPower, c.S);
  }
}

// A percentage must be plain digits with one % sign, above 0 and at most 100, and must give at
// least S1 at the maximum (0.1 % of 255 is 0.255); LinuxCNC needs a maximum to use one at all, and
// a maximum must be a whole number from 1 to 1000000. The messages name the parameter-file key
// even though PowerTexts sets no key name.
TEST(ControllerValuesTest, APowerOrMaximumOutOfRangeIsRefusedNamingTheKey) {
  // The shared tail of the general power message, joined to each quoted text below.
  constexpr const char* kAllowed =
      "erlaubt ist eine Zahl größer als 0, etwa 255 oder 1000, oder ein Anteil der Maximalleistung über 0 % bis "
      "100 %, etwa 80 %";
  struct TCase {
    const char* Controller;
    const char* Power;
    const char* MaxPower;
    std::string Message;
  };
  const TCase cases[] = {
      {"grbl", "0 %", "", std::string("Laserleistung \"0 %\" ist nicht erlaubt; ") + kAllowed},
      {"grbl", "-5 %", "", std::string("Laserleistung \"-5 %\" ist nicht erlaubt; ") + kAllowed},
      {"grbl", "100,5 %", "", std::string("Laserleistung \"100,5 %\" ist nicht erlaubt; ") + kAllowed},
      {"grbl", "%", "", std::string("Laserleistung \"%\" ist nicht erlaubt; ") + kAllowed},
      {"grbl", "80 %%", "", std::string("Laserleistung \"80 %%\" ist nicht erlaubt; ") + kAllowed},
      {"grbl", "viel %", "", std::string("Laserleistung \"viel %\" ist nicht erlaubt; ") + kAllowed},
      {"grbl", "1e2 %", "", std::string("Laserleistung \"1e2 %\" ist nicht erlaubt; ") + kAllowed},
      {"grbl", "0.0000001 %", "", std::string("Laserleistung \"0.0000001 %\" ist nicht erlaubt; ") + kAllowed},
      {"marlin", "0,1 %", "",
       "Laserleistung \"0,1 %\" ist nicht erlaubt; erlaubt ist ein Anteil, der bei der Maximalleistung 255 "
       "mindestens S1 ergibt"},
      {"linuxcnc", "80 %", "",
       "Laserleistung \"80 %\" ist ein Anteil; LinuxCNC braucht dazu die \"Maximalleistung:\" (--max-power), das S "
       "der vollen Leistung, etwa 1000"},
      {"grbl", "255", "0",
       "Maximalleistung \"0\" ist nicht erlaubt; erlaubt ist eine ganze Zahl von 1 bis 1000000, etwa 255 oder 1000"},
      {"grbl", "255", "-5",
       "Maximalleistung \"-5\" ist nicht erlaubt; erlaubt ist eine ganze Zahl von 1 bis 1000000, etwa 255 oder 1000"},
      {"grbl", "255", "1000.5",
       "Maximalleistung \"1000.5\" ist nicht erlaubt; erlaubt ist eine ganze Zahl von 1 bis 1000000, etwa 255 oder "
       "1000"},
      {"grbl", "255", "1000001",
       "Maximalleistung \"1000001\" ist nicht erlaubt; erlaubt ist eine ganze Zahl von 1 bis 1000000, etwa 255 oder "
       "1000"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Controller) + " " + c.Power + " of " + c.MaxPower);
    try {
      ReadControllerSettings(PowerTexts(c.Controller, c.Power, c.MaxPower), "M3", true);
      ADD_FAILURE() << "accepted";
    } catch (const EControllerValueError& error) {
      // what() is compared to a std::string, so this checks content rather than pointers.
      EXPECT_EQ(error.what(), c.Message);
    }
  }
  // The converter checks an option's form before it knows the controller.
  EXPECT_NO_THROW(CheckLaserPower("80%", "--laser-power"));
  // Over 100 % is refused by form alone, with no controller or maximum needed.
  EXPECT_THROW(CheckLaserPower("120 %", "--laser-power"), EControllerValueError);
}

// LinuxCNC's profile row counts dwells in seconds and times rapid moves at the maximum rate;
// Marlin's row does not count dwells in seconds.
TEST(ControllerValuesTest, LinuxCncCountsDwellsInSecondsAndRunsRapidsAtItsMaximumRate) {
  EXPECT_EQ(ParseController(" LinuxCNC", "Steuerung:"), TController::LinuxCnc);
  const TFirmwareTiming timing = ProfileOf(TController::LinuxCnc).Timing;
  EXPECT_TRUE(timing.DwellInSeconds);
  EXPECT_TRUE(timing.RapidAtMaximumRate);
  EXPECT_FALSE(ProfileOf(TController::Marlin).Timing.DwellInSeconds);
}

}  // namespace
}  // namespace leiterbahn

namespace leiterbahn {
namespace {

// Every row of the profile table is reached by its word and by no other.
TEST(ControllerProfilesTest, EachWordChoosesItsOwnRow) {
  // For every row, its own Word parses back to its Controller, and ProfileOf returns this very row
  // by address, not an equal copy; two rows sharing a word or a controller would fail one of these
  // checks.
  for (const TControllerProfile& profile : kControllerProfiles) {
    EXPECT_EQ(ParseController(profile.Word, "Steuerung:"), profile.Controller) << profile.Word;
    EXPECT_EQ(&ProfileOf(profile.Controller), &profile) << profile.Word;
  }
  // ControllerWords joins the words in table order with the given separator; the refusal messages
  // above list them in this same order.
  EXPECT_EQ(ControllerWords("|"), "classic|grbl|marlin|linuxcnc");
}

}  // namespace
}  // namespace leiterbahn

/*
 * Checks that the power share, an S value as a percentage of the controller's full power, comes
 * out the same from the raw parameter fields and from a run's typed controller settings, and that
 * a Z-feed run has none.
 */
#include "job/power_share.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace leiterbahn {
namespace {

// One row: the controller, power texts and laser-on command fed in, the expected share text, and
// whether that share counts as a plain S below full power.
struct TShareCase {
  const char* Controller;
  const char* LaserPower;
  const char* MaxPower;
  const char* LaserOn;
  const char* Text;  // nullptr: no share
  bool WorthAWord;   // a plain S below full power
};

TParameterFields FieldsOf(const TShareCase& c) {
  TParameterFields fields;
  fields.Controller = c.Controller;
  fields.LaserPower = c.LaserPower;
  fields.MaxPower = c.MaxPower;
  fields.LaserOn = c.LaserOn;
  return fields;
}

// The values as read and a laser run's typed values give the same share.
TEST(PowerShareTest, TheValuesAsReadAndTheRunsTypedValuesGiveOneShare) {
  // Worked rows: grbl with no power text takes S255 from "M3 S255" against 1000, which is 25.5 %.
  // Marlin's 128 of 255 is 50.2 %. "80 %" becomes S800 and, being typed as a share, is not worth a
  // word.
  const TShareCase cases[] = {
      {"grbl", "", "", "M3 S255", "S255 sind bei grbl mit $30=1000 25,5 % Leistung", true},
      {"marlin", "128", "", "M3", "S128 sind bei Marlin mit der Maximalleistung 255 50,2 % Leistung", true},
      {"grbl", "80 %", "", "M3 S255", "S800 sind bei grbl mit $30=1000 80 % Leistung", false},
      {"linuxcnc", "500", "1000", "M3", "S500 sind bei LinuxCNC mit der Maximalleistung 1000 50 % Leistung", true},
      {"grbl", "1000", "", "M3", "S1000 sind bei grbl mit $30=1000 100 % Leistung", false},
      {"classic", "", "", "M3 S255", nullptr, false},
      {"linuxcnc", "500", "", "M3", nullptr, false},  // no maximum
      {"grbl", "", "", "M3", nullptr, false},         // no power at all
      {"grbl", "viel", "", "M3 S255", nullptr, false},
      {"grbl", "", "null", "M3 S255", nullptr, false},
  };
  for (const TShareCase& c : cases) {
    SCOPED_TRACE(std::string(c.Controller) + " / " + c.LaserPower + " / " + c.MaxPower);
    const TParameterFields fields = FieldsOf(c);
    const std::optional<TPowerShare> read = PowerShareOf(fields);
    // A share exists exactly where the row gives a text; without one the typed path is not
    // checked.
    ASSERT_EQ(read.has_value(), c.Text != nullptr);
    if (!read) continue;
    EXPECT_EQ(PowerShareText(*read), c.Text);
    EXPECT_EQ(IsPlainPowerBelowFull(*read), c.WorthAWord);
    TControllerTexts texts;
    texts.Controller = c.Controller;
    texts.LaserPower = c.LaserPower;
    texts.MaxPower = c.MaxPower;
    // The typed path reads the same texts through ReadControllerSettings together with the row's
    // laser-on command; its third argument is true here and false in the Z-feed test.
    const std::optional<TPowerShare> typed = PowerShareOf(ReadControllerSettings(texts, c.LaserOn, true));
    ASSERT_TRUE(typed.has_value());
    EXPECT_EQ(PowerShareText(*typed), c.Text);
    EXPECT_EQ(IsPlainPowerBelowFull(*typed), c.WorthAWord);
  }
}

// A Z-feed run has no laser power: nothing to share.
TEST(PowerShareTest, AZFeedRunHasNoShare) {
  TControllerTexts texts;
  texts.Controller = "grbl";
  // With false as the third argument, grbl with "M3 S255" yields no share.
  EXPECT_FALSE(PowerShareOf(ReadControllerSettings(texts, "M3 S255", false)).has_value());
}

}  // namespace
}  // namespace leiterbahn

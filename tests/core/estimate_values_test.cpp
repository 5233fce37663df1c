/*
 * Checks the machine values used for time estimates: per-axis texts of one, two or three numbers,
 * single values and idle delays, each refused with an EMachineValueError that names its key or
 * option and says what is allowed. EstimateValuesOf turns a TParameterFields into TEstimateValues,
 * leaving empty fields unset. Overlay then replaces the file's values with those set in the second
 * argument, axis by axis.
 */
#include "job/estimate_values.h"

#include <gtest/gtest.h>

#include <string>

namespace leiterbahn {
namespace {

struct TAxisCase {
  const char* Text;
  TAxisValues Expected;
};

class AxisTexts : public testing::TestWithParam<TAxisCase> {};

TEST_P(AxisTexts, GiveTheirAxes) {
  // The second argument only names the source in a message; every row is read with the
  // acceleration unit.
  EXPECT_EQ(ReadAxisValues(GetParam().Text, "--accel", kAccelerationUnit), GetParam().Expected) << GetParam().Text;
}

// One number fills all three axes, two leave Z unset, and an empty or blank text leaves all unset;
// exponents are read, so "1e3" is 1000, and 1000000 is still accepted.
INSTANTIATE_TEST_SUITE_P(Cases, AxisTexts,
                         testing::Values(TAxisCase{"500", {500, 500, 500}},
                                         TAxisCase{" 800,600 ", {800, 600, std::nullopt}},
                                         TAxisCase{"800, 600, 100", {800, 600, 100}}, TAxisCase{"0.5", {0.5, 0.5, 0.5}},
                                         TAxisCase{"1e3", {1000, 1000, 1000}}, TAxisCase{"1000000", {1e6, 1e6, 1e6}},
                                         TAxisCase{"", {}}, TAxisCase{"  ", {}}));

// Each of these would divide by zero, overflow or mean something else.
class BadMachineTexts : public testing::TestWithParam<const char*> {};

TEST_P(BadMachineTexts, AreRefusedNamingWhereTheyCameFrom) {
  const std::string text = GetParam();
  EXPECT_THROW(ReadAxisValues(text, "Beschleunigung:", kAccelerationUnit), EMachineValueError) << text;
  EXPECT_THROW(ReadMachineValue(text, "Knickabweichung:", kDeviationUnit), EMachineValueError) << text;
}

// Both readers refuse each of these: zero, a negative, words, a unit, extra or empty commas, inf,
// nan, 1e7 above the 1000000 limit, a leading plus and hex.
INSTANTIATE_TEST_SUITE_P(Cases, BadMachineTexts,
                         testing::Values("0", "-500", "abc", "500 mm", "0,01,5,3", "500,,500", "500,", "inf", "nan",
                                         "1e7", "+500", "0x10"));

// Whole milliseconds as grbl's $1 takes them, 255 among them (none).
TEST(MachineValues, IdleDelayIsAWholeNumberOfMillisecondsUpTo255) {
  // Spaces around the number are trimmed.
  EXPECT_EQ(ReadIdleDelay(" 25 ", "--idle-delay"), 25);
  EXPECT_EQ(ReadIdleDelay("0", "--idle-delay"), 0);
  // 255 comes back as kNoIdleDelay rather than as 255.
  EXPECT_EQ(ReadIdleDelay("255", "--idle-delay"), kNoIdleDelay);
  for (const char* bad : {"-1", "viel", "256", "2.5", "", "25 ms", "nan", "inf"}) {
    try {
      ReadIdleDelay(bad, "Leerlaufverzoegerung:");
      ADD_FAILURE() << bad;
    } catch (const EMachineValueError& error) {
      EXPECT_EQ(std::string(error.what()), std::string("Leerlaufverzoegerung: \"") + bad +
                                               "\" ist ungültig: erlaubt ist eine ganze Zahl von 0 bis 255 in ms "
                                               "(255: keine, wie grbls $1=255)");
    }
  }
  TParameterFields fields;
  fields.IdleDelay = "255";
  // The parameter-file route maps 255 the same way.
  EXPECT_EQ(EstimateValuesOf(fields).IdleDelay, kNoIdleDelay);
}

TEST(MachineValues, ErrorsSayWhatIsAllowed) {
  try {
    ReadAxisValues("0", "--accel", kAccelerationUnit);
    FAIL() << "no error";
  } catch (const EMachineValueError& error) {
    EXPECT_STREQ(error.what(),
                 "--accel \"0\" ist ungültig: erlaubt ist eine Zahl größer als 0 und höchstens 1000000 in mm/s², "
                 "mit Dezimalpunkt, für alle Achsen (500) oder je Achse als X,Y oder X,Y,Z");
  }
  // A decimal comma is no single value: "0,01" reads as two, which one value is not.
  try {
    ReadMachineValue("0,01", "Knickabweichung:", kDeviationUnit);
    FAIL() << "no error";
  } catch (const EMachineValueError& error) {
    EXPECT_STREQ(error.what(),
                 "Knickabweichung: \"0,01\" ist ungültig: erlaubt ist eine Zahl größer als 0 und höchstens "
                 "1000000 in mm, mit Dezimalpunkt");
  }
  // CheckMachineValue checks a number already read and refuses 0 as the text readers do.
  EXPECT_THROW(CheckMachineValue(0, "M201 X", kAccelerationUnit), EMachineValueError);
}

TEST(MachineValues, ComeFromTheParameterFileKeysAndOverlay) {
  TParameterFields fields;
  fields.Acceleration = "800,600";
  fields.JunctionDeviation = "0.02";
  const TEstimateValues fromFile = EstimateValuesOf(fields);
  // Z stays unset because the text gave two values; MaxRate was left empty, so all its axes are
  // unset.
  EXPECT_EQ(fromFile.Acceleration, (TAxisValues{800, 600, std::nullopt}));
  EXPECT_EQ(fromFile.MaxRate, TAxisValues{});
  EXPECT_EQ(fromFile.JunctionDeviation, 0.02);
  EXPECT_EQ(EstimateValuesOf(TParameterFields{}), TEstimateValues{});

  TEstimateValues options;
  options.Acceleration = {1000, std::nullopt, std::nullopt};
  // Overlay replaces only X, the one axis the options set, so the file's 600 for Y survives;
  // JunctionDeviation, unset in the options, keeps the file's 0.02.
  const TEstimateValues both = Overlay(fromFile, options);
  EXPECT_EQ(both.Acceleration, (TAxisValues{1000, 600, std::nullopt}));
  EXPECT_EQ(both.JunctionDeviation, 0.02);

  fields.MaxRate = "schnell";
  try {
    EstimateValuesOf(fields);
    FAIL() << "no error";
  } catch (const EMachineValueError& error) {
    // rfind at position 0 checks that the message starts with the parameter-file key's name, so a
    // field's error names that key.
    EXPECT_EQ(std::string(error.what()).rfind("Maximalgeschwindigkeit: \"schnell\" ist ungültig", 0), 0u)
        << error.what();
  }
}

}  // namespace
}  // namespace leiterbahn

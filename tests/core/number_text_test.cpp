/*
 * Holds the number-text helpers to fixed expectations and to independent parses. FormatFixed is
 * matched against a table of exact strings and, over generated doubles, against
 * reference::FormatFixedReference, which rounds from the exact decimal expansion that ExactDecimal
 * gives. IntegerValue and HowIntegerValueReads are held to tables of texts, the wrapping helpers
 * to a few results, and ReadShortDecimal and ValueOfFixed to std::from_chars in fixed format.
 * Every generator has a fixed seed, so a failing value comes back on each run.
 */
#include "io/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/exact_decimal.h"

namespace leiterbahn {
namespace {

// One FormatFixed row: the double, the digits after the separator, the separator, and the exact
// text expected.
struct FixedCase {
  double value;
  int decimals;
  char separator;
  const char* expected;
};

class FormatFixedTable : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixedTable, WritesTheExpectedText) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(FormatFixed(c.value, c.decimals, c.separator), c.expected) << "value " << c.value;
}

// Worked: 2.675 is stored as 2.67499999999999982236…, which to 18 digits stays below the tie, so
// it prints "2.67". A minus sign stays only with a nonzero digit: -0.004 gives "0.00", while
// -0.005 gives "-0.01". From 10^15 on, the text is a mantissa with the given separator, then "E"
// and the exponent, without trailing zeros, as in "-1,5E15".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixedTable,
    testing::Values(
        // Rounding is decided on 18 digits of the double, half away from zero.
        FixedCase{0.125, 2, '.', "0.13"}, FixedCase{2.675, 2, '.', "2.67"}, FixedCase{1.005, 2, '.', "1.00"},
        FixedCase{1.125, 2, '.', "1.13"}, FixedCase{-1.125, 2, '.', "-1.13"}, FixedCase{0.285, 2, '.', "0.28"},
        // Just below the tie in binary, but the tie in 18 digits: rounds up.
        FixedCase{1000000000.505, 2, '.', "1000000000.51"},
        FixedCase{1000000000000.995, 2, '.', "1000000000001.00"},
        // Sign rule for values that round to zero.
        FixedCase{-0.004, 2, '.', "0.00"}, FixedCase{-0.005, 2, '.', "-0.01"}, FixedCase{-0.0, 2, '.', "0.00"},
        FixedCase{-5e-324, 2, '.', "0.00"}, FixedCase{5e-324, 5, '.', "0.00000"},
        // Plain values, separators and decimals.
        FixedCase{0, 2, '.', "0.00"}, FixedCase{13.5, 2, '.', "13.50"}, FixedCase{-7, 2, '.', "-7.00"},
        FixedCase{50.8, 2, ',', "50,80"}, FixedCase{25.4 / 300, 5, '.', "0.08467"},
        FixedCase{2.54 / 300, 5, ',', "0,00847"}, FixedCase{2.5, 0, '.', "3"}, FixedCase{-2.5, 0, '.', "-3"},
        FixedCase{0.5, 0, '.', "1"}, FixedCase{0.49, 0, '.', "0"}, FixedCase{9.995, 2, '.', "9.99"},
        FixedCase{9.9951, 2, '.', "10.00"}, FixedCase{1e-5, 5, '.', "0.00001"}, FixedCase{1.5, 20, '.',
                                                                                        "1.500000000000000000"},
        // At most 15 significant digits; later positions print as 0.
        FixedCase{123456789012345.67, 2, '.', "123456789012346.00"},
        FixedCase{12345678901234.567, 2, '.', "12345678901234.60"},
        FixedCase{0.1234567890123456789, 18, '.', "0.123456789012346000"},
        FixedCase{1e14, 2, '.', "100000000000000.00"},
        // Exponent form from 10^15 on, after rounding.
        FixedCase{999999999999999.375, 2, '.', "999999999999999.00"},
        FixedCase{999999999999999.875, 2, '.', "1E15"}, FixedCase{1e15, 2, '.', "1E15"},
        FixedCase{1.5e15, 2, '.', "1.5E15"}, FixedCase{-1.5e15, 2, ',', "-1,5E15"},
        FixedCase{1.23456789012345678e20, 2, '.', "1.23456789012346E20"}, FixedCase{1e300, 2, '.', "1E300"},
        FixedCase{std::numeric_limits<double>::max(), 2, '.', "1.79769313486232E308"},
        // Not finite.
        FixedCase{std::numeric_limits<double>::infinity(), 2, '.', "INF"},
        FixedCase{-std::numeric_limits<double>::infinity(), 2, '.', "-INF"},
        FixedCase{std::numeric_limits<double>::quiet_NaN(), 2, '.', "NAN"}));

// The failure text gives the value in hexfloat, which names the double bit for bit where six
// decimal digits cannot. ASSERT_EQ ends only this helper, not the caller's loop.
void ExpectMatchesReference(double value, int decimals, char separator) {
  ASSERT_EQ(FormatFixed(value, decimals, separator), reference::FormatFixedReference(value, decimals, separator))
      << "value " << std::hexfloat << value << std::defaultfloat << " (" << value << "), decimals " << decimals;
}

TEST(FormatFixed, MatchesTheExactReferenceOnRandomBitPatterns) {
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 20000; ++i) {
    // Random bits sample doubles by pattern, not by value, so subnormals and extreme exponents
    // come up as often as ordinary values.
    double value = std::bit_cast<double>(random());
    // An all-ones exponent gives infinity or NaN, whose texts the table pins instead.
    if (!std::isfinite(value)) continue;
    ExpectMatchesReference(value, static_cast<int>(random() % 9), '.');
  }
}

TEST(FormatFixed, MatchesTheExactReferenceOnCoordinatesAndTies) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
  for (int i = 0; i < 20000; ++i) {
    const int decimals = static_cast<int>(random() % 6);
    ExpectMatchesReference(coordinate(random), decimals, '.');
    // Values at, just below and just above x.xx5 at every magnitude.
    const double scale = std::pow(10.0, static_cast<int>(random() % 30) - 10);
    // Whole hundredths plus half of one end in 5 at the third decimal: 12.3456 gives
    // floor(1234.56) = 1234, then 1234.5 / 100 = 12.345, before scaling.
    const double tie = (std::floor(coordinate(random) * 100) + 0.5) / 100 * scale;
    // A decimal tie is seldom an exact double, so the doubles one step below and one step above
    // are tried too.
    for (double v : {tie, std::nextafter(tie, -1e300), std::nextafter(tie, 1e300)}) {
      ExpectMatchesReference(v, decimals, ',');
      ExpectMatchesReference(-v, decimals, '.');
    }
  }
}

// Up to 3 decimals, at magnitudes where a double lies within the 18 digits'
// rounding of a tie: a few steps of the last bit around each tie.
TEST(FormatFixed, MatchesTheExactReferenceNearTiesOfLargeValues) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 4000; ++i) {
    const int decimals = static_cast<int>(random() % 4);
    // n is 10^6 to 10^13 times 1.00 to 10.99, e.g. 10^8 × 1.25 = 125000000, so it has 7 to 15
    // digits.
    const double n = std::floor(std::pow(10.0, 6 + static_cast<int>(random() % 8)) * (1 + static_cast<double>(random() % 1000) / 100));
    // Puts the tie half a unit past the last kept decimal: n = 125000000 with 2 decimals gives
    // 1250000.005.
    double v = (n + 0.5) / std::pow(10.0, decimals);
    for (int step = 0; step < 6; ++step) v = std::nextafter(v, 0.0);
    // Starting six doubles below, the twelve steps cover those six, the computed tie and five
    // doubles above it, each value also negated with ','.
    for (int step = 0; step < 12; ++step, v = std::nextafter(v, 1e300)) {
      ExpectMatchesReference(v, decimals, '.');
      ExpectMatchesReference(-v, decimals, ',');
    }
  }
}

TEST(FormatFixed, MatchesTheExactReferenceAtPowersOfTenAndTheExponentBoundary) {
  // Runs from 10^-320, a subnormal, to 10^308, near the largest double, each power with its two
  // neighbours.
  for (int power = -320; power <= 308; ++power) {
    const double value = std::pow(10.0, power);
    for (double v : {value, std::nextafter(value, 0.0), std::nextafter(value, 1e308)}) {
      for (int decimals : {0, 2, 5, 8}) ExpectMatchesReference(v, decimals, '.');
    }
  }
  // Doubles near 10^15 are 0.125 apart, so this walks the 16 values from 10^15 down to 10^15 -
  // 1.875, where fixed and exponent form meet.
  for (double v = 1e15; v > 1e15 - 2; v = std::nextafter(v, 0.0)) ExpectMatchesReference(v, 2, '.');
  // At this size n ± 0.5 is an exact double, so decimals 0 meets a true tie.
  for (std::int64_t n : {999999999999999LL, 1000000000000000LL, 99999999999999LL, 123456789012345LL}) {
    for (int decimals = 0; decimals <= 8; ++decimals) {
      ExpectMatchesReference(static_cast<double>(n) + 0.5, decimals, '.');
      ExpectMatchesReference(static_cast<double>(n) - 0.5, decimals, '.');
    }
  }
}

// ExactDecimal gives every digit of a double plus the power of ten of its first digit: 0.25 starts
// at 10^-1, and 2^70 ≈ 1.18 × 10^21 starts at 10^21.
TEST(FormatFixedReference, ExpandsDoublesExactly) {
  const reference::TDecimal quarter = reference::ExactDecimal(0.25);
  EXPECT_EQ(quarter.digits, "25");
  EXPECT_EQ(quarter.exponent, -1);
  const reference::TDecimal tenth = reference::ExactDecimal(0.1);
  EXPECT_EQ(tenth.digits, "1000000000000000055511151231257827021181583404541015625");
  EXPECT_EQ(tenth.exponent, -1);
  const reference::TDecimal big = reference::ExactDecimal(std::ldexp(1.0, 70));
  EXPECT_EQ(big.digits, "1180591620717411303424");
  EXPECT_EQ(big.exponent, 21);
}

struct IntegerCase {
  const char* text;
  std::int32_t expected;
};

class IntegerValueTable : public testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerValueTable, ReadsTheText) {
  EXPECT_EQ(IntegerValue(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// The rows show leading blanks skipped but not tabs, an optional sign, decimal digits or
// hexadecimal digits after "$", "x", "X" or "0x", and a stop at the first other character. The
// minus holds only if nothing follows the number, so "-5 " reads 5. Results wrap modulo 2^32:
// 99999999999 - 23 × 4294967296 = 1215752191.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerValueTable,
    testing::Values(IntegerCase{"12", 12}, IntegerCase{"12 mm", 12}, IntegerCase{"-5", -5}, IntegerCase{"-5 ", 5},
                    IntegerCase{"abc", 0}, IntegerCase{"", 0}, IntegerCase{"   ", 0}, IntegerCase{" 10", 10},
                    IntegerCase{"  +7", 7}, IntegerCase{"+", 0}, IntegerCase{"-", 0}, IntegerCase{"- 5", 0},
                    IntegerCase{"\t12", 0}, IntegerCase{"12\t", 12}, IntegerCase{"007", 7}, IntegerCase{"0", 0},
                    IntegerCase{"3.7", 3}, IntegerCase{"-3.7", 3},
                    // Hexadecimal prefixes, digits in either case.
                    IntegerCase{"$1F", 31}, IntegerCase{"$ff", 255}, IntegerCase{"x10", 16}, IntegerCase{"X10", 16},
                    IntegerCase{"0x1a", 26}, IntegerCase{"0XAB", 171}, IntegerCase{"-$10", -16},
                    IntegerCase{" -0x10", -16}, IntegerCase{"$", 0}, IntegerCase{"0x", 0}, IntegerCase{"$1G", 1},
                    IntegerCase{"-$1G", 1}, IntegerCase{"1F", 1}, IntegerCase{"0y1", 0},
                    // 32 bits, wrapping beyond.
                    IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", INT32_MIN},
                    IntegerCase{"2147483648", INT32_MIN}, IntegerCase{"4294967296", 0},
                    IntegerCase{"4294967301", 5}, IntegerCase{"99999999999", 1215752191},
                    IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"$100000001", 1},
                    IntegerCase{"99999999999999999999999999999999", -1}));

// Whether IntegerValue reads a text as the number it shows, and if not, why.
struct ReadingCase {
  const char* text;
  TIntegerReading expected;
};

class IntegerReadingTable : public testing::TestWithParam<ReadingCase> {};

TEST_P(IntegerReadingTable, TellsWhetherTheTextIsReadAsTyped) {
  EXPECT_EQ(HowIntegerValueReads(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
  // IntegerValueReadsAsTyped must be true exactly for the AsTyped rows.
  EXPECT_EQ(IntegerValueReadsAsTyped(GetParam().text), GetParam().expected == TIntegerReading::AsTyped);
}

using enum TIntegerReading;

// Worked: "12.0" is AsTyped, since IntegerValue gives 12 and the dropped ".0" changes nothing.
// "-12.0" is SignLost, since the trailing text makes it read 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerReadingTable,
    testing::Values(ReadingCase{"12", AsTyped}, ReadingCase{"-5", AsTyped}, ReadingCase{" 10", AsTyped},
                    ReadingCase{"+7", AsTyped}, ReadingCase{"12 ", AsTyped}, ReadingCase{"12 mm", AsTyped},
                    ReadingCase{"12.0", AsTyped}, ReadingCase{"", AsTyped}, ReadingCase{"  ", AsTyped},
                    ReadingCase{"2147483647", AsTyped}, ReadingCase{"-2147483648", AsTyped},
                    ReadingCase{"007", AsTyped},
                    // a fraction, with or without its sign
                    ReadingCase{"12,5", Fraction}, ReadingCase{"-10.5", Fraction}, ReadingCase{"3.7", Fraction},
                    // a sign a later character drops
                    ReadingCase{"-5 ", SignLost}, ReadingCase{"-5 mm", SignLost}, ReadingCase{"-12.0", SignLost},
                    // an exponent, a hexadecimal prefix, more than 32 bits
                    ReadingCase{"1e5", Exponent}, ReadingCase{"-2.5E-3", Exponent}, ReadingCase{"$10", Hexadecimal},
                    ReadingCase{"x", Hexadecimal}, ReadingCase{"0x10", Hexadecimal}, ReadingCase{"-0X1f", Hexadecimal},
                    ReadingCase{"2147483648", Wrapped}, ReadingCase{"-2147483649", Wrapped},
                    ReadingCase{"99999999999999999999", Wrapped}, ReadingCase{"99999999999999999999 mm", Wrapped},
                    // no number in front: read as 0
                    ReadingCase{"abc", NoNumber}, ReadingCase{"\t12", NoNumber}, ReadingCase{"- 5", NoNumber},
                    ReadingCase{"+", NoNumber}));

TEST(WrappingArithmetic, WrapsAt32Bits) {
  EXPECT_EQ(WrappingMultiply(50, 60), 3000);
  // 2147483647 × 60 = 30 × 2^32 - 60, whose low 32 bits are -60. INT32_MIN × 60 = -30 × 2^32 gives
  // 0, and INT32_MIN - 2 wraps to 2^31 - 2.
  EXPECT_EQ(WrappingMultiply(2147483647, 60), -60);
  EXPECT_EQ(WrappingMultiply(-2147483647 - 1, 60), 0);
  EXPECT_EQ(WrappingAdd(-2147483647 - 1, -2), 2147483646);
  EXPECT_EQ(WrappingAdd(10, -2), 8);
}

}  // namespace
}  // namespace leiterbahn

namespace leiterbahn {
namespace {

// The quick reading of the G-code readers against a full parse: the same
// double and the same length, or 0 where the caller must parse in full.
TEST(ReadShortDecimal, ReadsAsAFullParseOrLeavesItToOne) {
  // These are texts the quick reading must take as from_chars does, none over 15 digits. A dot may
  // open or close the number, and a rest such as " F1" stays unread.
  for (const std::string text : {"0", "12.75", "260.61 F1", "5.", ".5", "0.1", "999999999999999", "10495.77X",
                                 "123456789.012345"}) {
    // The starting values differ, so an output that one parse left untouched cannot match by
    // chance.
    double quick = -1;
    const std::size_t length = ReadShortDecimal(text, quick);
    double full = -2;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), full, std::chars_format::fixed);
    // Equal lengths let a caller resume at the same character either way.
    EXPECT_EQ(length, static_cast<std::size_t>(result.ptr - text.data())) << text;
    EXPECT_EQ(quick, full) << text;
  }
  // Rejected here are empty text, a lone dot, a sign, a leading letter, and 16 digits or more; the
  // output must stay 7.
  for (const std::string text : {"", ".", "-1", "+1", "X1", "1234567890123456", "0.0000000000000001"}) {
    double value = 7;
    EXPECT_EQ(ReadShortDecimal(text, value), 0u) << text;
    EXPECT_EQ(value, 7) << text;
  }
}

// A number FormatFixed wrote reads back as a full parse reads it, signs,
// negative zero and numbers too long for the quick way included.
TEST(ValueOfFixed, ReadsWhatFormatFixedWroteAsAFullParse) {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> coordinate(-2000, 2000);
  std::vector<double> values = {0.0, -0.0, 0.004, -0.004, 1e15, -1e15, 123456789012.345, 1e300};
  for (int i = 0; i < 20000; ++i) values.push_back(coordinate(random));
  for (const double value : values)
    for (const int decimals : {2, 3}) {
      const std::string text = FormatFixed(value, decimals, '.');
      double full = 0;
      // chars_format::fixed takes no exponent, so for "1E15" the full parse stops at the "E", and
      // ValueOfFixed must agree.
      std::from_chars(text.data(), text.data() + text.size(), full, std::chars_format::fixed);
      const double read = ValueOfFixed(text);
      // Bits are compared because EXPECT_EQ counts 0.0 and -0.0 as equal.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(full)) << text;
    }
}

}  // namespace
}  // namespace leiterbahn

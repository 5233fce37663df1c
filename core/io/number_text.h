// Number texts: how reals are written into the G-code and the window's
// displays (FormatFixed), and how every number typed into the window is read
// (IntegerValue, which never fails).
//
//   FormatFixed(2.675, 2, '.')   -> "2.67"   (the double is 2.67499999...)
//   FormatFixed(-0.005, 2, ',')  -> "-0,01"
//   FormatFixed(1.5e15, 2, '.')  -> "1.5E15"
//   IntegerValue(" 12 mm")       -> 12
//   IntegerValue("-5 ")          -> 5     (a partial number loses its sign)
//   HowIntegerValueReads("-10.5") -> TIntegerReading::Fraction (read as 10)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace leiterbahn {

// Longest text FormatFixedTo can write.
inline constexpr std::size_t kFormatFixedMaxLength = 48;
// Decimals beyond this are written as this many.
inline constexpr int kFormatFixedMaxDecimals = 18;

// Fixed-point text with exactly `decimals` digits after `separator` (none for
// 0 decimals) and no thousands separators.
// - Rounding is half away from zero and is decided on the value's decimal
//   expansion correctly rounded to 18 significant digits.
// - At most 15 significant digits are used; later positions print as 0.
// - A negative value gets a "-" unless every printed digit is 0.
// - From 10^15 on (after rounding) the exponent form is used instead:
//   "1.5E15", "-1.23456789012346E20", "1E15".
// - Infinities and NaN print as "INF", "-INF" and "NAN".
std::string FormatFixed(double value, int decimals, char separator = '.');

// The same text written to `out`, which must hold kFormatFixedMaxLength
// bytes. Returns the length. Allocates nothing.
std::size_t FormatFixedTo(char* out, double value, int decimals, char separator);

// The tolerant integer rule:
// - leading blanks (spaces only) are skipped, then one optional "+" or "-";
// - "$", "x", "X", "0x" or "0X" switch to hexadecimal digits (either case);
// - when the rest is all digits, the result is that number, negated after "-";
// - otherwise it is the value of the digits before the first stray character,
//   positive even after "-"; no digits at all gives 0.
// Numbers beyond 32 bits wrap around modulo 2^32.
std::int32_t IntegerValue(std::string_view text);

// How IntegerValue reads a text compared with the number a reader sees in it,
// so that a front end can say when a machine value is used otherwise than
// it stands. The first reason that applies is given, in this order.
enum class TIntegerReading {
  AsTyped,      // the number shown ("12", "-5", "12 mm", "12.0"), or blanks only (0)
  NoNumber,     // no number in front ("abc", "\t12", "- 5"): read as 0
  Hexadecimal,  // "$", "x" or "0x" in front: read as hexadecimal digits
  Exponent,     // "1e5", "2.5E-3": read up to the "e"
  Wrapped,      // beyond 32 bits: wraps around
  Fraction,     // "12,5", "-10.5": the digits after the point are dropped, and a "-" with them
  SignLost,     // "-5 ", "-5 mm", "-12.0": a character after the number drops its "-"
};

TIntegerReading HowIntegerValueReads(std::string_view text);

inline bool IntegerValueReadsAsTyped(std::string_view text) {
  return HowIntegerValueReads(text) == TIntegerReading::AsTyped;
}

// Reads an unsigned plain decimal "digits[.digits]" of at most 15 digits at
// the start of text, the quick way readers of G-code need: its digits as an
// integer over a power of ten. Both are exact doubles, so the one division
// rounds as a full parse does. Returns the characters read; 0 when text
// starts with no digit or holds more than 15, which the caller then parses
// in full.
inline std::size_t ReadShortDecimal(std::string_view text, double& value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t p = 0;
  std::uint64_t digits = 0;
  int count = 0, decimals = 0;
  for (; p < text.size() && isDigit(text[p]); ++p, ++count) digits = digits * 10 + static_cast<std::uint64_t>(text[p] - '0');
  if (p < text.size() && text[p] == '.') {
    for (++p; p < text.size() && isDigit(text[p]); ++p, ++count, ++decimals)
      digits = digits * 10 + static_cast<std::uint64_t>(text[p] - '0');
  }
  if (count == 0 || count > 15) return 0;
  value = static_cast<double>(digits) / kPowersOfTen[decimals];
  return p;
}

// What a reader of the program reads a number as that FormatFixed wrote
// ("-12.34", "5.00"): the quick way of ReadShortDecimal where it applies,
// a full parse otherwise; the same double either way.
double ValueOfFixed(std::string_view number);

// 32-bit two's-complement arithmetic that wraps instead of overflowing.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b);
std::int32_t WrappingMultiply(std::int32_t a, std::int32_t b);

}  // namespace leiterbahn

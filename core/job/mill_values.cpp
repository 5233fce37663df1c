/*
 * Parses the four mill texts, each trimmed, with an empty text meaning the default; a bad one is
 * refused through RefuseValue with its German rule. Decimals go through PlainDecimalValue with at
 * most three places, and the sign is handled here. The spindle speed stays a text so that its
 * default can be the caller's full power. ReadMillValues reads in a fixed order, so the first bad
 * key in that order is the one reported. The plunge and lift commands are then written from the
 * parsed heights.
 */
#include "job/mill_values.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "io/number_text.h"
#include "job/controller_profile.h"

namespace leiterbahn {

namespace {

constexpr int kMostDecimals = 3;  // a micrometre: the program writes no finer height

constexpr std::string_view kCutDepthAllowed =
    "ist die Z-Höhe des Schnitts in mm unter der Kupferoberfläche (Z0): kleiner als 0 und ab -5, höchstens drei "
    "Nachkommastellen, etwa -0.05 oder -0,1";
constexpr std::string_view kSafeHeightAllowed =
    "ist die Z-Höhe der Leerfahrten in mm über der Kupferoberfläche (Z0): größer als 0 und bis 100, höchstens drei "
    "Nachkommastellen, etwa 1 oder 2,5";
constexpr std::string_view kSpindleSpeedAllowed =
    "ist das S des M3, eine ganze Zahl von 1 bis 1000000, etwa 1000 oder 12000";
constexpr std::string_view kSpinUpAllowed =
    "ist eine Zeit in Sekunden von 0 bis 60, höchstens drei Nachkommastellen, etwa 2 oder 0,5";

int DecimalsOf(std::string_view number) {
  const std::size_t separator = number.find_first_of(".,");
  // Counts every character after the first separator: "0,125" gives 3, "12" gives 0.
  return separator == std::string_view::npos ? 0 : static_cast<int>(number.size() - separator - 1);
}

// A plain decimal of at most three decimals, with an optional "-" before it.
std::optional<double> SignedDecimal(std::string_view value) {
  const bool negative = value.starts_with('-');
  // The sign is stripped before PlainDecimalValue sees the digits and restored afterwards: "-0,05"
  // gives -0.05.
  if (negative) value.remove_prefix(1);
  const std::optional<double> number = PlainDecimalValue(value);
  if (!number || DecimalsOf(value) > kMostDecimals) return std::nullopt;
  return negative ? -*number : *number;
}

}  // namespace

double ParseCutDepth(std::string_view text, std::string_view name) {
  const std::string_view value = TrimmedValue(text);
  if (value.empty()) return kDefaultCutDepthMm;
  const std::optional<double> mm = SignedDecimal(value);
  // !(*mm < 0) refuses zero as well; the lower bound admits -5 itself.
  if (!mm || !(*mm < 0) || *mm < kDeepestCutMm) RefuseValue(text, name, kCutDepthAllowed);
  return *mm;
}

double ParseSafeHeight(std::string_view text, std::string_view name) {
  const std::string_view value = TrimmedValue(text);
  if (value.empty()) return kDefaultSafeHeightMm;
  // A leading '-' is refused here rather than letting SignedDecimal negate it.
  const std::optional<double> mm = value.starts_with('-') ? std::nullopt : SignedDecimal(value);
  if (!mm || !(*mm > 0) || *mm > kMaxPathLengthMm) RefuseValue(text, name, kSafeHeightAllowed);
  return *mm;
}

std::string ParseSpindleSpeed(std::string_view text, std::string_view name) {
  const std::string_view value = TrimmedValue(text);
  if (value.empty()) return {};
  std::int64_t speed = 0;
  const auto result = std::from_chars(value.data(), value.data() + value.size(), speed);
  // The 64-bit type lets a speed beyond 32 bits parse and then fail the upper bound instead of
  // overflowing; speed < 1 also refuses zero.
  if (value.front() == '-' || result.ec != std::errc() || result.ptr != value.data() + value.size() || speed < 1 ||
      speed > kMostSpindleSpeed)
    RefuseValue(text, name, kSpindleSpeedAllowed);
  return std::to_string(speed);  // "012" is S12
}

double ParseSpinUp(std::string_view text, std::string_view name) {
  const std::string_view value = TrimmedValue(text);
  if (value.empty()) return kDefaultSpinUpSeconds;
  const std::optional<double> seconds = value.starts_with('-') ? std::nullopt : SignedDecimal(value);
  // Zero seconds is allowed, unlike the two heights.
  if (!seconds || *seconds > kLongestSpinUpSeconds) RefuseValue(text, name, kSpinUpAllowed);
  return *seconds;
}

TMillValues ReadMillValues(const TMillTexts& texts, std::int64_t fullPower) {
  TMillValues mill;
  mill.CutDepth = ParseCutDepth(texts.CutDepth, kCutDepthKeyName);
  mill.SafeHeight = ParseSafeHeight(texts.SafeHeight, kSafeHeightKeyName);
  mill.SpindleSpeed = ParseSpindleSpeed(texts.SpindleSpeed, kSpindleSpeedKeyName);
  if (mill.SpindleSpeed.empty()) mill.SpindleSpeed = std::to_string(fullPower);
  mill.SpinUpSeconds = ParseSpinUp(texts.SpinUp, kSpinUpKeyName);
  return mill;
}

std::string MillNumberText(double value) {
  // Three fixed decimals, then trailing zeros and a bare point cut: -0.050 gives "-0.05" and 1.000
  // gives "1". A value that rounds to -0.000 becomes "-0", which is mapped to "0".
  std::string text = FormatFixed(value, kMostDecimals, '.');
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string PlungeCommand(const TMillValues& mill, const std::string& feedZ) {
  return "G01 Z" + MillNumberText(mill.CutDepth) + " F" + feedZ;
}

// Travel uses G00 with no feed, while the plunge uses G01 at the given Z feed.
std::string LiftCommand(const TMillValues& mill) { return "G00 Z" + MillNumberText(mill.SafeHeight); }

}  // namespace leiterbahn

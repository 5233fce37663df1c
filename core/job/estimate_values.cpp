/*
 * Reads the time estimate's machine values from texts and merges two sets of them. Each reader
 * trims the blanks around a text, parses it with std::from_chars, checks that it lies above 0 and
 * up to kLargestMachineValue, and otherwise throws EMachineValueError with a German message naming
 * the key or option. ReadAxisValues splits a text at its commas into one to three numbers.
 * EstimateValuesOf reads the parameter file's fields and leaves blank ones unset, so that Overlay
 * can fill them from an earlier set.
 */
#include "job/estimate_values.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "io/number_text.h"

namespace leiterbahn {

namespace {

// Strips only spaces and tabs. "  5 \t" gives "5", and a text of blanks alone gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Allowed(std::string_view unit) {
  return "erlaubt ist eine Zahl größer als 0 und höchstens 1000000 in " + std::string(unit) + ", mit Dezimalpunkt";
}

[[noreturn]] void RefuseText(std::string_view text, std::string_view name, const std::string& allowed) {
  throw EMachineValueError(std::string(name) + " \"" + std::string(text) + "\" ist ungültig: " + allowed);
}

// The number alone, or nothing when the text is not one.
std::optional<double> NumberOf(std::string_view text) {
  // from_chars must consume the whole trimmed text. "12mm" stops at the "m" and "2,5" stops at the
  // comma, so both give nothing.
  text = TrimBlanks(text);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// NaN fails isfinite, and 0 and negative values are refused. kLargestMachineValue itself is
// allowed.
bool IsUsable(double value) { return std::isfinite(value) && value > 0 && value <= kLargestMachineValue; }

// Empty parts are kept, so "800," gives "800" and "", and the empty part is then refused as no
// number.
std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

template <typename T>
std::optional<T> Later(const std::optional<T>& earlier, const std::optional<T>& later) {
  return later ? later : earlier;
}

}  // namespace

double CheckMachineValue(double value, std::string_view name, std::string_view unit) {
  if (!IsUsable(value)) {
    // A value that came without a text is written back into the message: a finite one with two
    // decimals, a non-finite one as "inf" or "nan".
    RefuseText(std::isfinite(value) ? FormatFixed(value, 2, '.') : std::string(value > 0 ? "inf" : "nan"), name,
               Allowed(unit));
  }
  return value;
}

double ReadMachineValue(std::string_view text, std::string_view name, std::string_view unit) {
  const std::optional<double> value = NumberOf(text);
  if (!value || !IsUsable(*value)) RefuseText(text, name, Allowed(unit));
  return *value;
}

TAxisValues ReadAxisValues(std::string_view text, std::string_view name, std::string_view unit) {
  // A blank text leaves all three axes open.
  if (TrimBlanks(text).empty()) return {};
  const std::vector<std::string_view> parts = SplitAtCommas(text);
  const std::string allowed = Allowed(unit) + ", für alle Achsen (500) oder je Achse als X,Y oder X,Y,Z";
  // A text with more than three parts is refused before any part is read.
  if (parts.size() > 3) RefuseText(text, name, allowed);
  std::array<double, 3> read{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::optional<double> value = NumberOf(parts[i]);
    if (!value || !IsUsable(*value)) RefuseText(text, name, allowed);
    read[i] = *value;
  }
  // "500" fills X, Y and Z with 500, while "800,600" gives {800, 600, none} and leaves Z open.
  if (parts.size() == 1) return {read[0], read[0], read[0]};
  if (parts.size() == 2) return {read[0], read[1], std::nullopt};
  return {read[0], read[1], read[2]};
}

double ReadIdleDelay(std::string_view text, std::string_view name) {
  const std::optional<double> value = NumberOf(text);
  // Unlike the other values, 0 is allowed here. The negated range check also refuses NaN, and the
  // floor test refuses 25.5.
  if (!value || !(*value >= 0 && *value <= kNoIdleDelay) || *value != std::floor(*value))
    RefuseText(text, name, "erlaubt ist eine ganze Zahl von 0 bis 255 in ms (255: keine, wie grbls $1=255)");
  return *value;
}

TEstimateValues EstimateValuesOf(const TParameterFields& fields) {
  TEstimateValues values;
  values.Acceleration = ReadAxisValues(fields.Acceleration, "Beschleunigung:", kAccelerationUnit);
  values.MaxRate = ReadAxisValues(fields.MaxRate, "Maximalgeschwindigkeit:", kRateUnit);
  // Only a field that is not blank is read; a blank one stays unset for Overlay.
  if (!TrimBlanks(fields.JunctionDeviation).empty())
    values.JunctionDeviation = ReadMachineValue(fields.JunctionDeviation, "Knickabweichung:", kDeviationUnit);
  if (!TrimBlanks(fields.IdleDelay).empty())
    values.IdleDelay = ReadIdleDelay(fields.IdleDelay, "Leerlaufverzoegerung:");
  return values;
}

TEstimateValues Overlay(const TEstimateValues& earlier, const TEstimateValues& later) {
  TEstimateValues values;
  // Merges axis by axis. An earlier {500, 500, 500} overlaid by a later {800, 600, none} gives
  // {800, 600, 500}.
  for (std::size_t i = 0; i < 3; ++i) {
    values.Acceleration[i] = Later(earlier.Acceleration[i], later.Acceleration[i]);
    values.MaxRate[i] = Later(earlier.MaxRate[i], later.MaxRate[i]);
  }
  values.JunctionDeviation = Later(earlier.JunctionDeviation, later.JunctionDeviation);
  values.IdleDelay = Later(earlier.IdleDelay, later.IdleDelay);
  return values;
}

}  // namespace leiterbahn

#include "job/controller_profile.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "io/number_text.h"

namespace leiterbahn {

namespace {

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The allowed words are matched in either case: "GRBL", "Ja", "NEIN".
bool IsWord(std::string_view value, std::string_view word) {
  if (value.size() != word.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(value[i])) != word[i]) return false;
  return true;
}

[[noreturn]] void Refuse(std::string_view text, std::string_view name, std::string_view allowed) {
  throw EControllerValueError(std::string(ValueName(name)) + " \"" + std::string(text) +
                              "\" ist nicht erlaubt; erlaubt " + std::string(allowed));
}

// Digits with at most one "." or "," among them, nothing else.
std::optional<double> PlainDecimal(std::string_view text) {
  std::string digits(text);
  int separators = 0;
  bool anyDigit = false;
  for (char& c : digits) {
    if (c == ',') c = '.';
    if (c == '.') {
      ++separators;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      anyDigit = true;
    } else {
      return std::nullopt;
    }
  }
  if (!anyDigit || separators > 1) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

constexpr std::string_view kMillimetresAllowed = "ist eine Länge in mm ab 0, etwa 0, 3 oder 2.5";
constexpr std::string_view kPositiveMillimetresAllowed = "ist eine Länge in mm größer als 0, etwa 3 oder 2.5";
constexpr std::string_view kPowerAllowed = "ist eine Zahl größer als 0, etwa 255 oder 1000";
constexpr std::string_view kMillimetresRange = "ist eine Länge in mm von 0 bis 100";
constexpr std::string_view kPositiveMillimetresRange = "ist eine Länge in mm größer als 0 und bis 100";
constexpr std::string_view kProfileOffsetAllowed = "ist bei grbl und Marlin eine ganze Zahl in mm, etwa 10 oder -5";

bool IsWholeNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string_view ValueName(std::string_view keyOrOption) {
  if (!keyOrOption.empty() && keyOrOption.back() == ':') keyOrOption.remove_suffix(1);
  return keyOrOption;
}

TFirmwareTiming FirmwareTimingOf(TController controller) {
  if (controller == TController::Grbl) return {true, true};
  return {};
}

TController ParseController(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  if (value.empty() || IsWord(value, "classic")) return TController::Classic;
  if (IsWord(value, "grbl")) return TController::Grbl;
  if (IsWord(value, "marlin")) return TController::Marlin;
  Refuse(text, name, "sind classic, grbl, marlin");
}

bool ParseSwitch(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  if (value.empty() || IsWord(value, "nein")) return false;
  if (IsWord(value, "ja")) return true;
  Refuse(text, name, "sind ja, nein");
}

double ParseMillimetres(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  if (value.empty()) return 0;
  const std::optional<double> mm = PlainDecimal(value);
  if (!mm) Refuse(text, name, kMillimetresAllowed);
  if (*mm > kMaxPathLengthMm) Refuse(text, name, kMillimetresRange);
  return *mm;
}

double ParsePositiveMillimetres(std::string_view text, std::string_view name) {
  const std::optional<double> mm = PlainDecimal(Trimmed(text));
  if (!mm || *mm <= 0) Refuse(text, name, kPositiveMillimetresAllowed);
  if (*mm > kMaxPathLengthMm) Refuse(text, name, kPositiveMillimetresRange);
  return *mm;
}

std::string ParseLaserPower(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  const std::optional<double> power = value.find(',') == std::string_view::npos ? PlainDecimal(value) : std::nullopt;
  if (!power || *power <= 0) Refuse(text, name, kPowerAllowed);
  return std::string(value);
}

void CheckProfileOffset(std::string_view text, std::string_view name) {
  if (!IsWholeNumber(Trimmed(text)) || !IntegerValueReadsAsTyped(text)) Refuse(text, name, kProfileOffsetAllowed);
}

std::optional<std::string> PowerOfLaserOnCommand(std::string_view command) {
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] == ';' || command[i] == '(') break;  // a comment follows
    if (command[i] != 'S' && command[i] != 's') continue;
    std::size_t end = i + 1;
    while (end < command.size() && (std::isdigit(static_cast<unsigned char>(command[end])) || command[end] == '.'))
      ++end;
    const std::string_view number = command.substr(i + 1, end - i - 1);
    const std::optional<double> power = PlainDecimal(number);
    if (power && *power > 0) return std::string(number);
    return std::nullopt;
  }
  return std::nullopt;
}

std::string_view TrimmedValue(std::string_view text) { return Trimmed(text); }
std::optional<double> PlainDecimalValue(std::string_view text) { return PlainDecimal(text); }
void RefuseValue(std::string_view text, std::string_view name, std::string_view allowed) {
  Refuse(text, name, allowed);
}

TControllerSettings ReadControllerSettings(const TControllerTexts& texts, std::string_view laserOnCommand,
                                           bool laserMode) {
  TControllerSettings settings;
  settings.Controller = ParseController(texts.Controller, kControllerKeyName);
  settings.Path.Bidirectional = ParseSwitch(texts.Bidirectional, kBidirectionalKeyName);
  settings.Path.Trim = ParseSwitch(texts.Trim, kTrimKeyName);
  if (!Trimmed(texts.RapidGap).empty())
    settings.Path.RapidGapMm = ParsePositiveMillimetres(texts.RapidGap, kRapidGapKeyName);
  settings.Path.OverscanMm = ParseMillimetres(texts.Overscan, kOverscanKeyName);
  if (settings.Controller != TController::Classic) {
    if (texts.OffsetX) CheckProfileOffset(*texts.OffsetX, kOffsetXKeyName);
    if (texts.OffsetY) CheckProfileOffset(*texts.OffsetY, kOffsetYKeyName);
  }
  if (!Trimmed(texts.LaserPower).empty()) settings.LaserPower = ParseLaserPower(texts.LaserPower, kLaserPowerKeyName);
  if (laserMode && settings.Controller != TController::Classic && settings.LaserPower.empty()) {
    const std::optional<std::string> fromCommand = PowerOfLaserOnCommand(laserOnCommand);
    if (!fromCommand)
      throw EControllerValueError(
          "Die Laserleistung fehlt: grbl und Marlin brauchen sie als \"Laserleistung:\" (etwa 255 oder 1000) "
          "oder als S im \"Laser-ein Kommando:\" (etwa M3 S255)");
    settings.LaserPower = *fromCommand;
  }
  return settings;
}

}  // namespace leiterbahn

/*
 * Reads the controller settings texts into TControllerSettings. Any value that is not allowed
 * stops the run with an EControllerValueError naming the value and what would be allowed.
 * ReadControllerSettings calls the single parsers in a set order. The controller comes first,
 * because it decides whether the offsets are checked, which default maximum power applies and
 * whether a laser power must be found. The maximum power is settled before the laser power, since
 * a percentage needs it. Percentages are kept as scaled whole numbers so the S they give is
 * rounded exactly.
 */
#include "job/controller_profile.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "io/number_text.h"

namespace leiterbahn {

namespace {

std::string_view Trimmed(std::string_view text) {
  // Only blanks and tabs are stripped; any other byte, a CR included, stays part of the value.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The allowed words are matched in either case: "GRBL", "Ja", "NEIN".
bool IsWord(std::string_view value, std::string_view word) {
  // Only value is lowered, so word must be given in lower case or it never matches.
  if (value.size() != word.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(value[i])) != word[i]) return false;
  return true;
}

// Marked noreturn so that parsers such as ParseController may end on this call without a return
// value.
[[noreturn]] void Refuse(std::string_view text, std::string_view name, std::string_view allowed) {
  throw EControllerValueError(std::string(ValueName(name)) + " \"" + std::string(text) +
                              "\" ist nicht erlaubt; erlaubt " + std::string(allowed));
}

// Digits with at most one "." or "," among them, nothing else.
std::optional<double> PlainDecimal(std::string_view text) {
  // A sign, an exponent or an inner blank refuses the text; a comma becomes a point before
  // parsing, so "2,5" reads as 2.5.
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
  // A lone "." or an empty text has no digit and is refused here rather than by from_chars.
  if (!anyDigit || separators > 1) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digits too many for a double fail through ec or the finite check instead of giving infinity.
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

constexpr std::string_view kMillimetresAllowed = "ist eine Länge in mm ab 0, etwa 0, 3 oder 2.5";
constexpr std::string_view kPositiveMillimetresAllowed = "ist eine Länge in mm größer als 0, etwa 3 oder 2.5";
constexpr std::string_view kPowerAllowed =
    "ist eine Zahl größer als 0, etwa 255 oder 1000, oder ein Anteil der Maximalleistung über 0 % bis 100 %, etwa 80 %";
constexpr std::string_view kMaxPowerAllowed = "ist eine ganze Zahl von 1 bis 1000000, etwa 255 oder 1000";
constexpr std::string_view kMillimetresRange = "ist eine Länge in mm von 0 bis 100";
constexpr std::string_view kPositiveMillimetresRange = "ist eine Länge in mm größer als 0 und bis 100";

// The shown names of the profiles that pass `test`, as a German list:
// "grbl, Marlin und LinuxCNC".
template <typename Test>
std::string ShownNames(Test test) {
  std::vector<std::string_view> names;
  for (const TControllerProfile& profile : kControllerProfiles)
    if (test(profile)) names.push_back(profile.ShownName);
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : i + 1 == names.size() ? " und " : ", ") + std::string(names[i]);
  return list;
}

std::string ProfileNames() {
  return ShownNames([](const TControllerProfile& p) { return p.Controller != TController::Classic; });
}

bool IsWholeNumber(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A share of the maximum as typed, "80 %", "80%" or "12,5 %": its digits as
// a whole number and the power of ten it is scaled by, so that the S is
// rounded exactly ("0.5 %" of 1000 is S5, never S4.999...).
struct TPercent {
  std::int64_t Scaled = 0;  // 125 for "12,5"
  std::int64_t Scale = 1;   // 10 for "12,5"
};

constexpr int kMostPercentDecimals = 6;

// Example "12,5 %": the number "12,5" gives Scaled 1, 12, then 125 after the comma with Scale 10;
// 125 lies within 0 < 125 <= 1000, so it passes. A seventh decimal refuses the text.
std::optional<TPercent> PercentOf(std::string_view value) {
  if (value.empty() || value.back() != '%') return std::nullopt;
  const std::string_view number = Trimmed(value.substr(0, value.size() - 1));
  if (!PlainDecimal(number)) return std::nullopt;
  TPercent percent;
  bool afterSeparator = false;
  int decimals = 0;
  for (const char c : number) {
    if (c == '.' || c == ',') {
      afterSeparator = true;
      continue;
    }
    if (afterSeparator && ++decimals > kMostPercentDecimals) return std::nullopt;
    if (afterSeparator) percent.Scale *= 10;
    percent.Scaled = percent.Scaled * 10 + (c - '0');
    // Scale is at most a million, so anything above 100 million already exceeds 100 percent;
    // stopping here also keeps the next multiplication by ten from overflowing on long digit runs.
    if (percent.Scaled > 100 * std::int64_t{1000000}) return std::nullopt;  // far above 100 %
  }
  if (percent.Scaled <= 0 || percent.Scaled > 100 * percent.Scale) return std::nullopt;
  return percent;
}

// The share of maxPower, rounded half up to a whole S.
std::int64_t ShareOf(const TPercent& percent, std::int64_t maxPower) {
  // Adding half the denominator before dividing rounds half up: 0.5 % of 1000 is (2*5*1000 + 1000)
  // / 2000 = 5.
  const std::int64_t denominator = 100 * percent.Scale;
  return (2 * percent.Scaled * maxPower + denominator) / (2 * denominator);
}

bool IsBarePower(std::string_view value) {
  // A comma refuses the bare form, so a bare power takes only a decimal point; a text ending in
  // "%" fails PlainDecimal and is left to PercentOf.
  const std::optional<double> power = value.find(',') == std::string_view::npos ? PlainDecimal(value) : std::nullopt;
  return power && *power > 0;
}

}  // namespace

std::string_view ValueName(std::string_view keyOrOption) {
  // Keys carry a trailing colon that messages leave out: "Laserleistung:" is named
  // "Laserleistung".
  if (!keyOrOption.empty() && keyOrOption.back() == ':') keyOrOption.remove_suffix(1);
  return keyOrOption;
}

const TControllerProfile& ProfileOf(TController controller) {
  for (const TControllerProfile& profile : kControllerProfiles)
    if (profile.Controller == controller) return profile;
  // A controller not in the table falls back to the first profile.
  return kControllerProfiles.front();
}

std::string ControllerWords(std::string_view separator) {
  std::string words;
  for (const TControllerProfile& profile : kControllerProfiles)
    words += (words.empty() ? "" : std::string(separator)) + std::string(profile.Word);
  return words;
}

TController ParseController(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  // An empty controller text means the classic output.
  if (value.empty()) return TController::Classic;
  for (const TControllerProfile& profile : kControllerProfiles)
    if (IsWord(value, profile.Word)) return profile.Controller;
  // The message quotes the untrimmed text as the user typed it.
  Refuse(text, name, "sind " + ControllerWords(", "));
}

bool ParseSwitch(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  // Empty counts as "nein", so a missing switch is off.
  if (value.empty() || IsWord(value, "nein")) return false;
  if (IsWord(value, "ja")) return true;
  Refuse(text, name, "sind ja, nein");
}

double ParseMillimetres(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  // Empty means 0, unlike ParsePositiveMillimetres, which refuses an empty text.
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

std::int64_t ParseMaxPower(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  std::int64_t power = 0;
  // from_chars does not take a leading "+" but does take "-", hence the explicit check on the
  // first character; the whole text must be read, so "255.0" is refused.
  const auto result = std::from_chars(value.data(), value.data() + value.size(), power);
  if (value.empty() || value.front() == '-' || result.ec != std::errc() || result.ptr != value.data() + value.size() ||
      power < 1 || power > kMostMaxPower)
    Refuse(text, name, kMaxPowerAllowed);
  return power;
}

// Accepts a bare power or a percentage without needing the maximum power, so it can check a value
// before a maximum is known.
void CheckLaserPower(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  if (!IsBarePower(value) && !PercentOf(value)) Refuse(text, name, kPowerAllowed);
}

std::string ParseLaserPower(std::string_view text, std::string_view name, std::optional<std::int64_t> maxPower) {
  const std::string_view value = Trimmed(text);
  // A bare power is returned as typed, "2.5" included, not reformatted.
  if (IsBarePower(value)) return std::string(value);
  const std::optional<TPercent> percent = PercentOf(value);
  if (!percent) Refuse(text, name, kPowerAllowed);
  if (!maxPower)
    throw EControllerValueError(std::string(ValueName(name)) + " \"" + std::string(text) +
                                "\" ist ein Anteil; " +
                                ShownNames([](const TControllerProfile& p) { return !p.DefaultMaxPower; }) +
                                " braucht dazu die \"Maximalleistung:\" (--max-power), "
                                "das S der vollen Leistung, etwa 1000");
  const std::int64_t s = ShareOf(*percent, *maxPower);
  // A tiny share rounds to zero: 0.01 % of 255 gives (2*1*255 + 10000) / 20000 = 0 and is refused.
  if (s <= 0)
    Refuse(text, name,
           "ist ein Anteil, der bei der Maximalleistung " + std::to_string(*maxPower) + " mindestens S1 ergibt");
  return std::to_string(s);
}

void CheckProfileOffset(std::string_view text, std::string_view name) {
  // A sign is allowed, decimals are not; offsets are checked this way only for the profiles, as
  // ReadControllerSettings does.
  if (!IsWholeNumber(Trimmed(text)) || !IntegerValueReadsAsTyped(text)) Refuse(text, name, "ist bei " + ProfileNames() + " eine ganze Zahl in mm, etwa 10 oder -5");
}

std::optional<std::string> PowerOfLaserOnCommand(std::string_view command) {
  // Only the first S before a comment is read: "M3 S255 ;x" gives "255". An S followed by no
  // digits or by zero gives nothing, and later S words are not searched.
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

// Thin wrappers that expose the helpers of the anonymous namespace to other files.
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
  // Left empty, the rapid gap keeps the default of settings.Path, because ParsePositiveMillimetres
  // would refuse an empty text.
  if (!Trimmed(texts.RapidGap).empty())
    settings.Path.RapidGapMm = ParsePositiveMillimetres(texts.RapidGap, kRapidGapKeyName);
  settings.Path.OverscanMm = ParseMillimetres(texts.Overscan, kOverscanKeyName);
  if (settings.Controller != TController::Classic) {
    if (texts.OffsetX) CheckProfileOffset(*texts.OffsetX, kOffsetXKeyName);
    if (texts.OffsetY) CheckProfileOffset(*texts.OffsetY, kOffsetYKeyName);
  }
  // With no text, the profile's default applies, which may be empty; a percentage then fails in
  // ParseLaserPower.
  const std::optional<std::int64_t> maxPower = Trimmed(texts.MaxPower).empty()
                                                   ? ProfileOf(settings.Controller).DefaultMaxPower
                                                   : ParseMaxPower(texts.MaxPower, kMaxPowerKeyName);
  if (!Trimmed(texts.LaserPower).empty())
    settings.LaserPower = ParseLaserPower(texts.LaserPower, kLaserPowerKeyName, maxPower);
  // In laser mode a profile needs some power: the S of the laser-on command is used when no laser
  // power is given, and its absence stops the run.
  if (laserMode && settings.Controller != TController::Classic && settings.LaserPower.empty()) {
    const std::optional<std::string> fromCommand = PowerOfLaserOnCommand(laserOnCommand);
    if (!fromCommand)
      throw EControllerValueError(
          "Die Laserleistung fehlt: " + ProfileNames() + " brauchen sie als \"Laserleistung:\" (etwa 255 oder 1000) "
          "oder als S im \"Laser-ein Kommando:\" (etwa M3 S255)");
    settings.LaserPower = *fromCommand;
  }
  return settings;
}

}  // namespace leiterbahn

#include "job/power_share.h"

#include <cmath>
#include <string_view>

#include "io/number_text.h"

namespace leiterbahn {

namespace {

bool IsShare(std::string_view text) { return text.find('%') != std::string_view::npos; }

}  // namespace

std::optional<TPowerShare> PowerShareOf(const TParameterFields& fields) {
  try {
    TPowerShare share;
    share.Controller = ParseController(fields.Controller, kControllerKeyName);
    if (share.Controller == TController::Classic) return std::nullopt;
    const std::optional<std::int64_t> maxPower = TrimmedValue(fields.MaxPower).empty()
                                                     ? ProfileOf(share.Controller).DefaultMaxPower
                                                     : ParseMaxPower(fields.MaxPower, kMaxPowerKeyName);
    if (!maxPower) return std::nullopt;
    share.MaxPower = *maxPower;
    if (!TrimmedValue(fields.LaserPower).empty()) {
      share.Power = ParseLaserPower(fields.LaserPower, kLaserPowerKeyName, maxPower);
      share.AsShare = IsShare(fields.LaserPower);
    } else if (const std::optional<std::string> fromCommand = PowerOfLaserOnCommand(fields.LaserOn)) {
      share.Power = *fromCommand;
    } else {
      return std::nullopt;
    }
    const std::optional<double> power = PlainDecimalValue(share.Power);
    if (!power) return std::nullopt;
    share.Percent = *power * 100 / static_cast<double>(share.MaxPower);
    return share;
  } catch (const EControllerValueError&) {
    return std::nullopt;
  }
}

std::string PercentText(double percent) {
  std::string text = FormatFixed(std::round(percent * 10) / 10, 1, ',');
  if (text.ends_with(",0")) text.resize(text.size() - 2);
  return text;
}

bool IsPlainPowerBelowFull(const TPowerShare& share) { return !share.AsShare && share.Percent < 100; }

std::string PowerShareText(const TPowerShare& share) {
  const TControllerProfile& profile = ProfileOf(share.Controller);
  return "S" + share.Power + " sind bei " + std::string(profile.ShownName) + " mit " +
         std::string(profile.MaxPowerName) + std::to_string(share.MaxPower) + " " + PercentText(share.Percent) +
         " % Leistung";
}

}  // namespace leiterbahn

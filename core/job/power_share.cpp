/*
 * Works out the laser power as a percentage of full power, either from a run's typed settings or
 * from the fields as read, and words it for the window.
 */
#include "job/power_share.h"

#include <cmath>

#include "io/number_text.h"

namespace leiterbahn {

std::optional<TPowerShare> PowerShareOf(const TControllerSettings& settings) {
  // There is no share for the classic program, for a profile without a maximum or for a run
  // without a power.
  if (settings.Controller == TController::Classic || !settings.MaxPower || settings.LaserPower.empty())
    return std::nullopt;
  // A power that is not a plain decimal gives no share.
  const std::optional<double> power = PlainDecimalValue(settings.LaserPower);
  if (!power) return std::nullopt;
  return TPowerShare{.Controller = settings.Controller,
                     .Power = settings.LaserPower,
                     .MaxPower = *settings.MaxPower,
                     .Percent = *power * 100 / static_cast<double>(*settings.MaxPower),
                     .AsShare = settings.LaserPowerAsShare};
}

std::optional<TPowerShare> PowerShareOf(const TParameterFields& fields) {
  // The power's own values alone: a bad value of another key leaves the share as it is.
  TControllerTexts texts;
  texts.Controller = fields.Controller;
  texts.LaserPower = fields.LaserPower;
  texts.MaxPower = fields.MaxPower;
  try {
    return PowerShareOf(ReadControllerSettings(texts, fields.LaserOn, true));
  } catch (const EControllerValueError&) {
    return std::nullopt;
  }
}

std::string PercentText(double percent) {
  // The value is rounded to one decimal before it is formatted: 25.46 becomes 254.6, then 255,
  // then 25.5 and "25,5". A result such as "80,0" loses its ",0" and becomes "80".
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

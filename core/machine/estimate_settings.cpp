/*
 * Builds estimate settings from parameter fields: the machine values first, then the parsed
 * controller's firmware timing written into the same settings.
 */
#include "machine/estimate_settings.h"

#include "job/controller_profile.h"
#include "job/estimate_values.h"

namespace leiterbahn {

TEstimateSettings EstimateSettingsOf(const TParameterFields& fields) {
  TEstimateSettings settings;
  settings.Values = EstimateValuesOf(fields);
  SetFirmwareTiming(settings, ParseController(fields.Controller, kControllerKeyName));
  return settings;
}

}  // namespace leiterbahn

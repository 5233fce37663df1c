#include "machine/estimate_settings.h"

#include "job/controller_profile.h"
#include "job/estimate_values.h"

namespace leiterbahn {

TEstimateSettings EstimateSettingsOf(const TParameterFields& fields) {
  TEstimateSettings settings;
  settings.Values = EstimateValuesOf(fields);
  const TFirmwareTiming timing = FirmwareTimingOf(ParseController(fields.Controller, kControllerKeyName));
  if (timing.DwellInSeconds) settings.DwellUnit = TDwellUnit::Seconds;
  if (timing.RapidAtMaximumRate) settings.RapidRate = TRapidRate::MaximumRate;
  return settings;
}

}  // namespace leiterbahn

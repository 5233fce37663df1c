// The settings of a machine-time estimate that the parameter file's values
// give, for the window and the converter alike: the estimate's machine
// values ("Beschleunigung:", "Maximalgeschwindigkeit:", "Knickabweichung:")
// and how the controller ("Steuerung:") times G4 and G0.
//
//   TEstimateSettings settings = EstimateSettingsOf(fields);
//   // grbl: settings.DwellUnit == TDwellUnit::Seconds
#pragma once

#include "job/parameter_file.h"
#include "machine/program_estimate.h"

namespace leiterbahn {

// Throws EMachineValueError for a machine value the estimate cannot use and
// EControllerValueError for a controller that is not one of the profiles.
TEstimateSettings EstimateSettingsOf(const TParameterFields& fields);

}  // namespace leiterbahn

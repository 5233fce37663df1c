// The machine values a time estimate uses, as the user gives them: per-axis
// acceleration and maximum rate and the junction deviation, each optional
// (a missing one comes from the program's own M201/M204 lines or is
// assumed), and the firmware's idle delay after every stop. Read from texts such as "500" (every axis), "800,600" (X and Y)
// or "800,600,100" (X, Y and Z), with a decimal point; a text that is not
// such a value throws EMachineValueError naming where it came from.
//
//   TEstimateValues values;
//   values.Acceleration = ReadAxisValues("800,600", "--accel", kAccelerationUnit);
//   // values.Acceleration == {800, 600, none}
//   values.JunctionDeviation = ReadMachineValue("0.02", "Knickabweichung:", kDeviationUnit);
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "job/parameter_file.h"

namespace leiterbahn {

// A machine value that cannot be used; the message is the user's text.
class EMachineValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// X, Y, Z; an axis the user left open is missing.
using TAxisValues = std::array<std::optional<double>, 3>;

struct TEstimateValues {
  TAxisValues Acceleration;                 // mm/s²
  TAxisValues MaxRate;                      // mm/min
  std::optional<double> JunctionDeviation;  // mm
  std::optional<double> IdleDelay;          // ms, whole, 0 ... 255; kNoIdleDelay: none

  friend bool operator==(const TEstimateValues&, const TEstimateValues&) = default;
};

inline constexpr const char* kAccelerationUnit = "mm/s²";
inline constexpr const char* kRateUnit = "mm/min";
inline constexpr const char* kDeviationUnit = "mm";

// Values above 0 up to this; larger ones would overflow the planner's
// squared speeds.
inline constexpr double kLargestMachineValue = 1e6;

// The idle delay that means none, as grbl's $1=255 (its steppers stay on
// and nothing waits).
inline constexpr double kNoIdleDelay = 255;
inline constexpr const char* kIdleDelayUnit = "ms";

// Checks a value however it was given (a text, the program's M201); `name`
// says where it came from, for instance "Beschleunigung:" or "--accel".
double CheckMachineValue(double value, std::string_view name, std::string_view unit);

// One number; blanks around it are allowed.
double ReadMachineValue(std::string_view text, std::string_view name, std::string_view unit);

// "A" for X, Y and Z; "X,Y"; or "X,Y,Z". An empty text gives no value.
TAxisValues ReadAxisValues(std::string_view text, std::string_view name, std::string_view unit);

// An idle delay: a whole number of milliseconds from 0 to 255, blanks around
// it allowed.
double ReadIdleDelay(std::string_view text, std::string_view name);

// The estimate's keys of the parameter file; an empty value gives none.
TEstimateValues EstimateValuesOf(const TParameterFields& fields);

// `later` where it gives a value, `earlier` elsewhere.
TEstimateValues Overlay(const TEstimateValues& earlier, const TEstimateValues& later);

}  // namespace leiterbahn

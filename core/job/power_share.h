// The laser power of a controller profile as a share of the profile's full
// power: the S its working moves get ("Laserleistung:", else the S of the
// laser-on command) against the S of full power ("Maximalleistung:", else
// the controller's default, grbl's $30=1000). A plain S below full power
// is easily mistaken for full power: S255 is a quarter of grbl's.
//
//   fields.Controller = "grbl"; fields.LaserOn = "M3 S255";
//   const std::optional<TPowerShare> share = PowerShareOf(fields);
//   // share->Power == "255", share->MaxPower == 1000, PercentText(share->Percent) == "25,5"
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "job/controller_profile.h"
#include "job/parameter_file.h"

namespace leiterbahn {

struct TPowerShare {
  TController Controller = TController::Classic;
  std::string Power;          // the S of the working moves, as written
  std::int64_t MaxPower = 0;  // the S of full power
  double Percent = 0;         // Power of MaxPower, in percent
  bool AsShare = false;       // "Laserleistung:" asked for a share ("80 %")
};

// The share of a run's typed values (TProgramPlan::Settings): nothing for
// the classic program, for a profile without a maximum (LinuxCNC without
// "Maximalleistung:") and for a run without a power (a Z-feed program).
std::optional<TPowerShare> PowerShareOf(const TControllerSettings& settings);
// The share of the values as read, before any run (the window's field and
// title): read as a laser run reads them, nothing also for a controller,
// power or maximum that cannot be used.
std::optional<TPowerShare> PowerShareOf(const TParameterFields& fields);

// A percentage with one decimal at most and a decimal comma: "25,5", "80".
std::string PercentText(double percent);

// Whether the share deserves a word: a plain S below full power, which
// looks like full power and is not ("80 %" was asked for as a share).
bool IsPlainPowerBelowFull(const TPowerShare& share);

// "S255 sind bei grbl mit $30=1000 25,5 % Leistung", "S128 sind bei Marlin
// mit der Maximalleistung 255 50,2 % Leistung".
std::string PowerShareText(const TPowerShare& share);

}  // namespace leiterbahn

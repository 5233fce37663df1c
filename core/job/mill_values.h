// The mill's values: how a controller profile's Z mode works the copper as
// a mill does, with Z+ up and Z0 on the copper's surface. The tool cuts at
// the cut depth ("Frästiefe:", mm, below 0; -0.05 by default), goes down
// to it at the Z feed ("Z-Geschwindigkeit:") and travels at the safe
// height ("Sicherheitshöhe:", mm above 0; 1 by default); the spindle turns
// at "Spindeldrehzahl:" (the S of M3; by default the S of full power:
// "Maximalleistung:", else the profile's own, controller_profile.h) after
// "Anlaufzeit:" seconds to reach its speed (2 by default). The classic
// program keeps its own heights (copper Z0.05, free Z0) and reads none of
// these. The values come as texts from "Parameter.ini" or the converter's
// options; this header reads them and names a bad one in German
// (EControllerValueError, as the controller's values). A job's are read
// once, with its controller values (ControllerSettingsOf, tool_switches.h).
//
//   const TMillValues mill = ReadMillValues({"-0,1", "", "", ""}, 1000);
//   PlungeCommand(mill, "300");   // "G01 Z-0.1 F300"
//   LiftCommand(mill);            // "G00 Z1"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace leiterbahn {

inline constexpr const char* kCutDepthKeyName = "Frästiefe:";
inline constexpr const char* kSafeHeightKeyName = "Sicherheitshöhe:";
inline constexpr const char* kSpindleSpeedKeyName = "Spindeldrehzahl:";
inline constexpr const char* kSpinUpKeyName = "Anlaufzeit:";

// A V-bit 0.05 mm into the copper parts the tracks of a 35 µm layer.
inline constexpr double kDefaultCutDepthMm = -0.05;
inline constexpr double kDefaultSafeHeightMm = 1;
inline constexpr double kDefaultSpinUpSeconds = 2;
// A cut deeper than this goes through a board; more than a minute of
// spin-up is no spindle's.
inline constexpr double kDeepestCutMm = -5;
inline constexpr double kLongestSpinUpSeconds = 60;
inline constexpr std::int64_t kMostSpindleSpeed = 1000000;

struct TMillValues {
  double CutDepth = kDefaultCutDepthMm;  // Z of every cut, below 0
  double SafeHeight = kDefaultSafeHeightMm;  // Z of every travel, above 0
  std::string SpindleSpeed;              // the S of M3, a whole number
  double SpinUpSeconds = kDefaultSpinUpSeconds;
};

// Each reads one value; `name` is what the message calls it ("Frästiefe:"
// or "--cut-depth"). Blanks around a value are ignored; "." or "," may
// separate the decimals; an empty text is the default.
double ParseCutDepth(std::string_view text, std::string_view name);     // below 0, from kDeepestCutMm
double ParseSafeHeight(std::string_view text, std::string_view name);   // above 0, up to 100
std::string ParseSpindleSpeed(std::string_view text, std::string_view name);  // 1 ... 1000000; "" for the default
double ParseSpinUp(std::string_view text, std::string_view name);       // 0 ... 60 s, at most 3 decimals

// The mill's values as texts, exactly as read or typed; an empty text is
// the default.
struct TMillTexts {
  std::string CutDepth;
  std::string SafeHeight;
  std::string SpindleSpeed;
  std::string SpinUp;
};

// All four at once, named by their keys; `fullPower` is the S of M3 where
// the spindle speed is empty. Throws EControllerValueError for a bad one.
TMillValues ReadMillValues(const TMillTexts& texts, std::int64_t fullPower);

// A height or a time as the program writes it: up to three decimals, no
// trailing zeros ("-0.05", "1", "-0.125").
std::string MillNumberText(double value);

// Down to the cut depth at the Z feed (mm/min, as written), and up to the
// safe height by G0.
std::string PlungeCommand(const TMillValues& mill, const std::string& feedZ);
std::string LiftCommand(const TMillValues& mill);

}  // namespace leiterbahn

#include "estimate_command.h"

#include <cmath>
#include <vector>

#include "conversion_inputs.h"
#include "io/clock_text.h"
#include "io/number_text.h"

namespace leiterbahn::cli {

namespace {

constexpr const char* kAxisNames = "XYZ";

// "500", "0.01", "1234.5": at most three decimals, no trailing zeros.
std::string ValueText(double value) {
  std::string text = FormatFixed(value, 3, '.');
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// The seconds are left out where the clock shows hours only: they would
// need an exponent.
std::string DurationText(double seconds) {
  if (!(std::fabs(seconds) < kLongestInSeconds)) return ClockText(seconds);
  return ClockText(seconds) + " (" + FormatFixed(seconds, 1, '.') + " s)";
}

bool AllEqual(const std::array<double, 3>& values) { return values[0] == values[1] && values[1] == values[2]; }

// "500 mm/s²" when the axes agree, else "X 800, Y 800, Z 100 mm/s²".
std::string PerAxisText(const std::array<double, 3>& values, const char* unit) {
  if (AllEqual(values)) return ValueText(values[0]) + " " + unit;
  std::string text;
  for (std::size_t i = 0; i < 3; ++i) text += std::string(i ? ", " : "") + kAxisNames[i] + " " + ValueText(values[i]);
  return text + " " + unit;
}

// The assumed axes' values: "500 mm/s²" for all three, "Z 500 mm/s²" for some.
std::string AssumedAxesText(const std::array<double, 3>& values, const std::array<bool, 3>& assumed, const char* unit) {
  std::string text;
  std::size_t count = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!assumed[i]) continue;
    text += std::string(count++ ? ", " : "") + kAxisNames[i] + " " + ValueText(values[i]);
  }
  if (count == 3 && AllEqual(values)) return ValueText(values[0]) + " " + unit;
  return count == 0 ? std::string() : text + " " + unit;
}

std::string AssumedText(const TProgramEstimate& e) {
  std::vector<std::string> parts;
  const std::string acceleration = AssumedAxesText(e.Limits.Acceleration, e.Assumed.Acceleration, kAccelerationUnit);
  if (!acceleration.empty()) parts.push_back(acceleration);
  const std::string rate = AssumedAxesText(e.Limits.MaxRate, e.Assumed.MaxRate, kRateUnit);
  if (!rate.empty()) parts.push_back("Maximalgeschwindigkeit " + rate);
  if (e.Assumed.JunctionDeviation)
    parts.push_back("Knickabweichung " + ValueText(e.Limits.JunctionDeviation) + " " + kDeviationUnit);
  if (parts.empty()) return {};
  std::string text = "angenommen: ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
  return text + "\n";
}

}  // namespace

std::string EstimatePhrase(const TProgramEstimate& estimate) {
  const std::uint64_t stops = estimate.Time.ForcedStops;
  return "etwa " + ClockText(estimate.Time.Seconds) + " mit Beschleunigung und " + std::to_string(stops) +
         (stops == 1 ? " Stopp" : " Stopps");
}

std::string EstimateText(const std::string& program, const TProgramEstimate& e, const TEstimateSettings& settings) {
  const TMotionTime& t = e.Time;
  std::string text =
      program + ": " + std::to_string(e.Counts.Lines) + " Zeilen, " + std::to_string(t.Blocks) + " Bewegungen\n";
  text += "Maschinenzeit etwa " + DurationText(t.Seconds) + " mit Beschleunigung und Stopps\n";
  text += "  mit voller Geschwindigkeit  " + DurationText(t.CruiseSeconds) + "\n";
  text += "  Beschleunigen und Bremsen   " + DurationText(t.AccelerationSeconds) + "\n";
  text += "  Pausen (G4)                 " + DurationText(t.DwellSeconds) + "\n";
  text += "  erzwungene Stopps           " + std::to_string(t.ForcedStops);
  if (e.WithoutForcedStopsSeconds) text += ", sie kosten " + DurationText(t.Seconds - *e.WithoutForcedStopsSeconds);
  text += "\n";
  text += "bei den programmierten Vorschüben, ohne Beschleunigung: " + DurationText(e.FeedOnlySeconds) + "\n";
  text += "Maschinenwerte: Beschleunigung " + PerAxisText(e.Limits.Acceleration, kAccelerationUnit);
  if (e.Limits.MoveAcceleration)
    text += " (M204: höchstens " + ValueText(*e.Limits.MoveAcceleration) + " " + kAccelerationUnit + ")";
  text += ", Maximalgeschwindigkeit " + PerAxisText(e.Limits.MaxRate, kRateUnit) + ", Knickabweichung " +
          ValueText(e.Limits.JunctionDeviation) + " " + kDeviationUnit + ", Planerpuffer " +
          std::to_string(settings.BufferSlots) + " Blöcke\n";
  return text + AssumedText(e);
}

std::string EstimateReport(const TCliOptions& options) {
  const TEstimateSettings settings = ReadMachineValues(options).Estimate;
  return EstimateText(*options.Estimate, EstimateGCodeFile(*options.Estimate, settings), settings);
}

}  // namespace leiterbahn::cli

/*
 * Produces the --estimate report. It reads the machine values, then replays the named program with
 * EstimateGCodeFileByItsStart. The program's first bytes go to a callback that picks the
 * controller and sets its timing, and then the result is formatted as German text lines.
 * ChooseFirmware ranks the sources in this order: --controller, then a controller recognised in
 * the program's header, then "Steuerung:" from the parameter file, and otherwise a default choice.
 * The callback fills the firmware choice and adjusts the settings before the replay uses them, and
 * EstimateText then reports both.
 */
#include "estimate_command.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "conversion_inputs.h"
#include "io/clock_text.h"
#include "io/number_text.h"
#include "io/user_texts.h"
#include "machine/program_header.h"
#include "run_files.h"

namespace leiterbahn::cli {

namespace {

// Indexed by axis 0, 1, 2, so kAxisNames[i] is the letter 'X', 'Y' or 'Z'.
constexpr const char* kAxisNames = "XYZ";

// "500", "0.01", "1234.5": at most three decimals, no trailing zeros.
std::string ValueText(double value) {
  std::string text = FormatFixed(value, 3, '.');
  // Without this early return, stripping zeros from a whole number such as "500" would leave "5".
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// The seconds are left out where the clock shows hours only: they would
// need an exponent.
std::string DurationText(double seconds) {
  // The negated comparison also sends NaN and infinities to ClockText alone, since they are never
  // less than the limit.
  if (!(std::fabs(seconds) < kLongestInSeconds)) return ClockText(seconds);
  return ClockText(seconds) + " (" + FormatFixed(seconds, 1, '.') + " s)";
}

// Exact comparison: 800 and 800.0001 count as different, and the text then lists each axis.
bool AllEqual(const std::array<double, 3>& values) { return values[0] == values[1] && values[1] == values[2]; }

// "500 mm/s²" when the axes agree, else "X 800, Y 800, Z 100 mm/s²".
std::string PerAxisText(const std::array<double, 3>& values, const char* unit) {
  if (AllEqual(values)) return ValueText(values[0]) + " " + unit;
  std::string text;
  // For {800, 800, 100}, this gives "X 800, Y 800, Z 100" before the unit.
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
  // The list collapses to a single value only when all three axes are assumed and equal. With only
  // Z assumed at 500, the result stays "Z 500 mm/s²". No assumed axis gives an empty text, which
  // AssumedText skips.
  if (count == 3 && AllEqual(values)) return ValueText(values[0]) + " " + unit;
  return count == 0 ? std::string() : text + " " + unit;
}

std::string IdleDelayText(const TMotionLimits& limits) {
  // The delay is held in seconds and scaled by 1000 for the text: 0.025 prints as "25".
  return ValueText(limits.IdleDelaySeconds * 1000) + " " + kIdleDelayUnit;
}

std::string AssumedText(const TProgramEstimate& e) {
  std::vector<std::string> parts;
  const std::string acceleration = AssumedAxesText(e.Limits.Acceleration, e.Assumed.Acceleration, kAccelerationUnit);
  if (!acceleration.empty()) parts.push_back(acceleration);
  const std::string rate = AssumedAxesText(e.Limits.MaxRate, e.Assumed.MaxRate, kRateUnit);
  if (!rate.empty()) parts.push_back("Maximalgeschwindigkeit " + rate);
  if (e.Assumed.JunctionDeviation)
    parts.push_back("Knickabweichung " + ValueText(e.Limits.JunctionDeviation) + " " + kDeviationUnit);
  if (e.Assumed.IdleDelay) parts.push_back("Leerlaufverzögerung " + IdleDelayText(e.Limits));
  // When nothing was assumed, there is no "angenommen" line at all.
  if (parts.empty()) return {};
  std::string text = "angenommen: ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
  return text + "\n";
}

const char* SourceText(TFirmwareSource source) {
  switch (source) {
    case TFirmwareSource::Option: return "mit --controller";
    case TFirmwareSource::Header: return "erkannt am Kopf des Programms";
    case TFirmwareSource::ParameterFile: return "aus \"Steuerung:\" der Parameterdatei";
    case TFirmwareSource::Assumed: break;
  }
  // TFirmwareSource::Assumed and any value outside the switch end here.
  return "angenommen, der Kopf des Programms nennt keine";
}

// The classic machine, unless the user named it, is what the estimate
// always took a program for: nothing to say.
std::string FirmwareText(const TFirmwareChoice& firmware) {
  // A classic controller that came from the header or was assumed prints nothing; a named one is
  // always shown.
  const bool named = firmware.Source == TFirmwareSource::Option || firmware.Source == TFirmwareSource::ParameterFile;
  if (firmware.Controller == TController::Classic && !named) return {};
  return "Steuerung: " + std::string(ProfileOf(firmware.Controller).Word) + ", " + SourceText(firmware.Source) + "\n";
}

// Shown where the machine waits, or where the user said it does not.
std::string IdleDelayLine(const TProgramEstimate& e, const TEstimateSettings& settings) {
  const std::uint64_t stops = e.Time.Stops;
  // Delay × stops = idle time. A delay of zero that the user gave explicitly prints "keine", and
  // an unset one prints no line.
  if (e.Limits.IdleDelaySeconds > 0)
    return "  Leerlaufverzögerung         " + IdleDelayText(e.Limits) + " × " + std::to_string(stops) +
           (stops == 1 ? " Stillstand = " : " Stillstände = ") + DurationText(e.Time.IdleSeconds) + "\n";
  if (settings.Values.IdleDelay) return "  Leerlaufverzögerung         keine\n";
  return {};
}

// True only when the command line overrode "Steuerung:".
bool ControllerGivenByOption(const TCliOptions& options) {
  return std::any_of(options.Overrides.begin(), options.Overrides.end(),
                     [](const TFieldOverride& o) { return o.Field == &TParameterFields::Controller; });
}

}  // namespace

TFirmwareChoice ChooseFirmware(const TCliOptions& options, const TParameterFields& fields,
                               std::string_view firstBytes) {
  // The field is parsed before any source is chosen, so a value that does not parse throws even
  // when the header would have decided.
  const TController named = ParseController(fields.Controller, kControllerKeyName);
  if (ControllerGivenByOption(options)) return {named, TFirmwareSource::Option};
  if (const std::optional<TController> header = ControllerOfHeader(firstBytes))
    return {*header, TFirmwareSource::Header};
  // With no option, no header controller and an empty field, the choice stays value-initialised.
  if (!fields.Controller.empty()) return {named, TFirmwareSource::ParameterFile};
  return {};
}

std::string EstimatePhrase(const TProgramEstimate& estimate) {
  // Counts forced stops only, with "Stopp" singular at exactly one.
  const std::uint64_t stops = estimate.Time.ForcedStops;
  return "etwa " + ClockText(estimate.Time.Seconds) + " mit Beschleunigung und " + std::to_string(stops) +
         (stops == 1 ? " Stopp" : " Stopps");
}

std::string EstimateText(const std::string& program, const TProgramEstimate& e, const TEstimateSettings& settings,
                         const TFirmwareChoice& firmware) {
  const TMotionTime& t = e.Time;
  std::string text =
      program + ": " + std::to_string(e.Counts.Lines) + " Zeilen, " + std::to_string(t.Blocks) + " Bewegungen\n";
  text += "Maschinenzeit etwa " + DurationText(t.Seconds) + " mit Beschleunigung und Stopps\n";
  text += "  mit voller Geschwindigkeit  " + DurationText(t.CruiseSeconds) + "\n";
  text += "  Beschleunigen und Bremsen   " + DurationText(t.AccelerationSeconds) + "\n";
  text += "  Pausen (G4)                 " + DurationText(t.DwellSeconds) + "\n";
  text += IdleDelayLine(e, settings);
  text += "  erzwungene Stopps           " + std::to_string(t.ForcedStops);
  // Forced stops cost the total time minus the time computed without them, shown only when that
  // second time exists.
  if (e.WithoutForcedStopsSeconds) text += ", sie kosten " + DurationText(t.Seconds - *e.WithoutForcedStopsSeconds);
  text += "\n";
  text += "bei den programmierten Vorschüben, ohne Beschleunigung: " + DurationText(e.FeedOnlySeconds) + "\n";
  text += FirmwareText(firmware);
  text += "Maschinenwerte: Beschleunigung " + PerAxisText(e.Limits.Acceleration, kAccelerationUnit);
  if (e.Limits.MoveAcceleration)
    text += " (M204: höchstens " + ValueText(*e.Limits.MoveAcceleration) + " " + kAccelerationUnit + ")";
  text += ", Maximalgeschwindigkeit " + PerAxisText(e.Limits.MaxRate, kRateUnit) + ", Knickabweichung " +
          ValueText(e.Limits.JunctionDeviation) + " " + kDeviationUnit + ", Planerpuffer " +
          std::to_string(settings.BufferSlots) + " Blöcke\n";
  return text + AssumedText(e);
}

std::string EstimateReport(const TCliOptions& options) {
  const TMachineValues machine = ReadMachineValues(options);
  // The settings are a copy because the machine values are const and SetFirmwareTiming adjusts the
  // timing per controller.
  TEstimateSettings settings = machine.Estimate;
  TFirmwareChoice firmware;
  const TProgramEstimate estimate = NamingTheFile(
      [&](const std::string& reason) { return FileNotReadText(kRoleReplayedProgram, *options.Estimate, reason); },
      [&] {
        // The replay calls this with the program's first bytes and times the program with the
        // settings it returns.
        return EstimateGCodeFileByItsStart(*options.Estimate, [&](std::string_view firstBytes) {
          firmware = ChooseFirmware(options, machine.Fields, firstBytes);
          SetFirmwareTiming(settings, firmware.Controller);
          return settings;
        });
      });
  // By this point, firmware and settings hold what the callback chose during the replay.
  return EstimateText(*options.Estimate, estimate, settings, firmware);
}

}  // namespace leiterbahn::cli

/*
 * Turns a job's texts into the commands that switch its tool and the form its program switches the
 * tool by. ControllerSettingsOf reads the controller and mill values. ToolFormOf picks Commands,
 * InlinePower or ZFeed from the tool mode and the profile. ToolSwitchesOf gathers the derived
 * commands and the profile's, and CommandPartsOf cuts each one so that a program line can be
 * matched against it.
 */
#include "job/tool_switches.h"

#include <cstdint>

#include "io/number_text.h"
#include "job/isolation_values.h"
#include "job/mill_values.h"

namespace leiterbahn {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Compares the cut command with entries already cut, so "M5" and "M5 ;Ruecklauf" are kept once; a
// text that is blank or only a comment adds nothing.
void AddCommand(std::vector<std::string>& commands, const std::string& command) {
  const std::string_view code = CommandPart(command);
  if (code.empty()) return;
  for (const std::string& known : commands)
    if (known == code) return;
  commands.emplace_back(code);
}

// The S of M3 where "Spindeldrehzahl:" is empty: that of full power.
std::int64_t FullPowerOf(const TGCodeJob& job, TController controller) {
  // A blank power text falls back to the profile's default speed; any other text is parsed under
  // the max-power key name.
  if (TrimmedValue(job.MaxPowerText).empty()) return ProfileOf(controller).DefaultSpindleSpeed;
  return ParseMaxPower(job.MaxPowerText, kMaxPowerKeyName);
}

}  // namespace

std::string_view CommandPart(std::string_view line) {
  // Only the first ";" counts, so "M3 S255 ; on ; x" gives "M3 S255". The result is a view into
  // the caller's text and lives only as long as that text.
  const std::size_t comment = line.find(';');
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

TToolSwitches CommandPartsOf(const TToolSwitches& switches) {
  TToolSwitches parts;
  parts.DwellInSeconds = switches.DwellInSeconds;
  for (const std::string& command : switches.On) AddCommand(parts.On, command);
  for (const std::string& command : switches.Off) AddCommand(parts.Off, command);
  return parts;
}

TControllerSettings ControllerSettingsOf(const TGCodeJob& job) {
  TControllerSettings settings =
      ReadControllerSettings({job.ControllerText, job.LaserPowerText, job.MaxPowerText, job.BidirectionalText,
                              job.TrimText, job.RapidGapText, job.OverscanText, job.OffsetXText, job.OffsetYText},
                             job.LaserOnText, job.ToolMode == kToolModeLaser);
  // A bad mill value refuses every run, also one that does not mill.
  const TMillValues mill =
      ReadMillValues({job.CutDepthText, job.SafeHeightText, job.SpindleSpeedText, job.SpinUpText},
                     FullPowerOf(job, settings.Controller));
  // Only a Z-feed job on a profile other than Classic mills; with Classic, Mill stays empty and
  // the Z speed goes unchecked.
  if (job.ToolMode == kToolModeZFeed && settings.Controller != TController::Classic) {
    // A Z speed that reads as 0 or less is refused before Mill is set, so no plunge is built with
    // it.
    if (IntegerValue(job.ZSpeedText) <= 0)
      throw EControllerValueError("Z-Geschwindigkeit \"" + job.ZSpeedText +
                                  "\" ist nicht erlaubt; erlaubt ist zum Fräsen mit grbl, Marlin oder LinuxCNC eine "
                                  "Geschwindigkeit in mm/s größer als 0, etwa 5: mit ihr taucht das Werkzeug ein");
    settings.Mill = mill;
  }
  return settings;
}

TToolForm ToolFormOf(const TGCodeJob& job, const TControllerSettings& settings, const TGCodeValues& v) {
  // Starts as Commands with the derived values as they are; a tool mode that is neither Z feed nor
  // laser keeps this form.
  TToolForm form{TToolSwitching::Commands, {}, v, {}, {}};
  if (job.ToolMode == kToolModeZFeed) {
    form.Switching = TToolSwitching::ZFeed;
    if (settings.Mill) {
      // The mill's plunge and lift replace the copper, free and return commands, so every switch
      // those values drive moves Z.
      form.Values.CopperCommand = PlungeCommand(*settings.Mill, v.FeedZ);
      form.Values.FreeCommand = LiftCommand(*settings.Mill);
      form.Values.ReturnCommand = form.Values.FreeCommand;
      form.Plunge = form.Values.CopperCommand;
      form.Lift = form.Values.FreeCommand;
    } else {
      // Without a mill, Values keep the derived commands; only the rings get the classic plunge
      // and lift.
      form.Plunge = RingPlungeCommand(v);
      form.Lift = RingLiftCommand(v);
    }
  } else if (job.ToolMode == kToolModeLaser) {
    switch (ProfileOf(settings.Controller).Switching) {
      case TLaserSwitching::ToolCommands: break;
      case TLaserSwitching::InlinePower:
        form.Switching = TToolSwitching::InlinePower;
        form.Power = settings.LaserPower;
        break;
      case TLaserSwitching::Spindle:
        // The return command stays the derived one; only copper and free become the spindle's.
        form.Values.CopperCommand = "M3 S" + settings.LaserPower;
        form.Values.FreeCommand = "M5";
        break;
    }
  }
  return form;
}

std::string MarlinOutlineOnCommand(const TControllerSettings& settings) { return "M3 S" + settings.LaserPower; }

TToolSwitches ToolSwitchesOf(const TGCodeJob& job) {
  const TGCodeValues values = DeriveGCodeValues(job);
  // Listed before the settings are read, so a refused value still leaves these, with
  // DwellInSeconds at false.
  TToolSwitches switches{{values.CopperCommand, job.LaserOnText},
                         {values.FreeCommand, values.ReturnCommand, job.LaserOffText}};
  try {
    const TControllerSettings settings = ControllerSettingsOf(job);
    switches.DwellInSeconds = ProfileOf(settings.Controller).Timing.DwellInSeconds;
    const TToolForm tool = ToolFormOf(job, settings, values);
    switches.On.push_back(tool.Values.CopperCommand);  // a spindle's M3 S, a mill's plunge, else one of the above
    switches.Off.push_back(tool.Values.FreeCommand);   // a spindle's M5, a mill's lift
    if (job.ToolMode == kToolModeLaser && settings.Controller == TController::Marlin)
      switches.On.push_back(MarlinOutlineOnCommand(settings));
  } catch (const EControllerValueError&) {
    // A value the run refuses: no program is written to be measured.
  }
  // Outside the try, so the rings' commands count even when a controller value is refused.
  if (job.ToolMode == kToolModeZFeed && AsksForRings(job)) {  // a ring's plunge and lift (isolation_values.h)
    switches.On.push_back(RingPlungeCommand(values));
    switches.Off.push_back(RingLiftCommand(values));
  }
  // With Commands switching, tool.Values.CopperCommand equals values.CopperCommand and is kept
  // once here; empty laser texts drop out.
  return CommandPartsOf(switches);
}

}  // namespace leiterbahn

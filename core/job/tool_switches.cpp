#include "job/tool_switches.h"

#include "job/isolation_values.h"

namespace leiterbahn {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void AddCommand(std::vector<std::string>& commands, const std::string& command) {
  const std::string_view code = CommandPart(command);
  if (code.empty()) return;
  for (const std::string& known : commands)
    if (known == code) return;
  commands.emplace_back(code);
}

}  // namespace

std::string_view CommandPart(std::string_view line) {
  const std::size_t comment = line.find(';');
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

TToolSwitches CommandPartsOf(const TToolSwitches& switches) {
  TToolSwitches parts;
  for (const std::string& command : switches.On) AddCommand(parts.On, command);
  for (const std::string& command : switches.Off) AddCommand(parts.Off, command);
  return parts;
}

TControllerSettings ControllerSettingsOf(const TGCodeJob& job) {
  return ReadControllerSettings({job.ControllerText, job.LaserPowerText, job.MaxPowerText, job.BidirectionalText,
                                 job.TrimText, job.RapidGapText, job.OverscanText, job.OffsetXText, job.OffsetYText},
                                job.LaserOnText, job.ToolMode == kToolModeLaser);
}

TToolForm ToolFormOf(const TGCodeJob& job, const TControllerSettings& settings, const TGCodeValues& v) {
  TToolForm form{TToolSwitching::Commands, {}, v};
  if (job.ToolMode == kToolModeZFeed) {
    form.Switching = TToolSwitching::ZFeed;
  } else if (job.ToolMode == kToolModeLaser) {
    switch (ProfileOf(settings.Controller).Switching) {
      case TLaserSwitching::ToolCommands: break;
      case TLaserSwitching::InlinePower:
        form.Switching = TToolSwitching::InlinePower;
        form.Power = settings.LaserPower;
        break;
      case TLaserSwitching::Spindle:
        form.Values.CopperCommand = "M3 S" + settings.LaserPower;
        form.Values.FreeCommand = "M5";
        break;
    }
  }
  return form;
}

TToolSwitches ToolSwitchesOf(const TGCodeJob& job) {
  const TGCodeValues values = DeriveGCodeValues(job);
  TToolSwitches switches{{values.CopperCommand, job.LaserOnText},
                         {values.FreeCommand, values.ReturnCommand, job.LaserOffText}};
  if (job.ToolMode == kToolModeLaser) {
    try {
      const TToolForm tool = ToolFormOf(job, ControllerSettingsOf(job), values);
      switches.On.push_back(tool.Values.CopperCommand);  // a spindle's M3 S, else one of the above
      switches.Off.push_back(tool.Values.FreeCommand);
    } catch (const EControllerValueError&) {
      // A value the run refuses: no program is written to be measured.
    }
  }
  if (job.ToolMode == kToolModeZFeed && AsksForRings(job)) {  // a ring's plunge and lift (isolation_values.h)
    switches.On.push_back(RingPlungeCommand(values));
    switches.Off.push_back(RingLiftCommand(values));
  }
  return CommandPartsOf(switches);
}

}  // namespace leiterbahn

// The tool switches of a job: which of the lines a program holds switch the
// tool on and which switch it off. They are not G-code but the run's own
// commands: the copper command and the laser-on text switch it on; the
// free, return and laser-off commands switch it off. A line matches a
// command when both are equal once cut to their command part (before the
// ";" comment, without the blanks around it), so "M5 ;Ruecklauf" matches
// "M5".
//
//   const TToolSwitches switches = ToolSwitchesOf(job);   // On {"M3 S255"}, Off {"M5"}
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "job/controller_profile.h"
#include "job/gcode_job.h"

namespace leiterbahn {

// The commands that switch the tool, and the unit its firmware counts a
// dwell's P in (the pause after the outline, a spindle's spin-up).
struct TToolSwitches {
  std::vector<std::string> On;
  std::vector<std::string> Off;
  bool DwellInSeconds = false;  // grbl and LinuxCNC; Marlin and the classic program count milliseconds
};

// On: CopperCommand and LaserOnText; Off: FreeCommand, ReturnCommand and
// LaserOffText, all from DeriveGCodeValues(job), as CommandPartsOf gives them;
// in a Z-feed job with isolation rings also the rings' plunge (on) and lift
// (off); in a profile's Z mode the mill's plunge (on) and lift (off); in a
// LinuxCNC laser job the spindle's M3 S and M5 as well, in a Marlin one the
// outline's M3 S.
TToolSwitches ToolSwitchesOf(const TGCodeJob& job);

// The job's controller, path and mill values, read from its texts; throws
// EControllerValueError for a value that is not allowed, also for a bad
// mill value in a run that does not mill, and for a Z feed of 0 where the
// job mills (grbl and LinuxCNC refuse a G1 at F0). A job mills in Z mode
// with a profile other than the classic one: then Mill holds its values.
TControllerSettings ControllerSettingsOf(const TGCodeJob& job);

// How a job's program switches its tool over the copper, decided once from
// its tool mode and its profile's laser switching (controller_profile.h),
// for the raster, the outline and the rings alike.
enum class TToolSwitching {
  Commands,     // the copper command of Values before a copper run, the free command after it
  InlinePower,  // the S of every move: Power over the copper, S0 off it (grbl's laser mode, Marlin's inline mode)
  ZFeed,        // a Z tool, lowered and lifted: Plunge before a ring, Lift after it
};

struct TToolForm {
  TToolSwitching Switching = TToolSwitching::Commands;
  std::string Power;    // the S of the working moves, with InlinePower
  TGCodeValues Values;  // the derived values; a laser on the spindle (LinuxCNC) switched by M3 S<power> and M5,
                        // a mill by its plunge (copper) and lift (free, return)
  // With ZFeed: the classic heights at the Z feed (isolation_values.h), or
  // the mill's (mill_values.h).
  std::string Plunge;
  std::string Lift;
};

// `v` is DeriveGCodeValues(job); `settings` the job's controller values.
TToolForm ToolFormOf(const TGCodeJob& job, const TControllerSettings& settings, const TGCodeValues& v);

// Marlin draws the outline at the raster's power, before its inline mode.
std::string MarlinOutlineOnCommand(const TControllerSettings& settings);

// Each command cut to its command part; empty and repeated ones left out.
TToolSwitches CommandPartsOf(const TToolSwitches& switches);

// The part of a line that commands: before its ";" comment, without the
// blanks around it.
std::string_view CommandPart(std::string_view line);

}  // namespace leiterbahn

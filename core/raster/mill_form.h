// The mill's form of a controller profile's Z mode (grbl, Marlin, LinuxCNC;
// never the classic program): Z+ is up and Z0 the copper's surface, so the
// tool travels at the safe height, plunges at the Z feed to the cut depth
// before a cut and lifts by G0 after it (job/mill_values.h); the spindle
// is switched on with its speed before the first cut and given its spin-up
// time by a dwell in the firmware's unit (seconds for grbl and LinuxCNC,
// milliseconds for Marlin), and switched off at the end. The outline, which
// a mill has no laser to draw, is traced at the safe height with the
// spindle still off: it shows where the board will lie on the blank, and
// the pause after it gives the time to look. The profile writers
// (gcode_generator.cpp) call these blocks; the raster, the bands and the
// rings switch the tool by the mill's plunge and lift (ToolFormOf,
// job/tool_switches.h).
//
//   const TMillForm mill = MillFormOf(*settings.Mill, v, TController::Grbl);
//   WriteSafeHeight(out, mill);          // "G00 Z1  ;Sicherheitshoehe"
//   WriteSpindleStart(out, mill);        // "M3 S1000  ;Spindel ein", "G4 P2  ;Anlaufzeit der Spindel"
#pragma once

#include <string>

#include "job/controller_profile.h"
#include "job/gcode_job.h"
#include "job/mill_values.h"
#include "raster/program_output.h"

namespace leiterbahn {

struct TMillForm {
  TMillValues Values;
  std::string Plunge;     // "G01 Z-0.05 F300"
  std::string Lift;       // "G00 Z1"
  std::string SpindleOn;  // "M3 S1000"
  std::string SpinUp;     // "G4 P2" or, for Marlin, "G4 P2000"; empty for no spin-up time
};

// The spindle's stop, the first line of every profile's trailer in Z mode.
inline constexpr const char* kSpindleStop = "M5";

// The mill's lines of a job milled with `controller`, its values read once
// (ControllerSettingsOf, job/tool_switches.h); the dwell in the profile's unit.
TMillForm MillFormOf(const TMillValues& values, const TGCodeValues& v, TController controller);

// Up to the safe height before the first move in X and Y.
void WriteSafeHeight(TProgramOutput& out, const TMillForm& mill);

// The frame 2 mm outside the picture, anticlockwise from the lower left
// corner at the laser feed, at the safe height with the spindle off; then
// the pause, when the job asks for it.
void WriteTracedOutline(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, const char* pause);

// The spindle on, its spin-up time, and an empty line.
void WriteSpindleStart(TProgramOutput& out, const TMillForm& mill);

}  // namespace leiterbahn

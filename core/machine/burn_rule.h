// Where a program's tool works: the one rule that the replay applies to
// every move, so that the check against the picture, the check of rings,
// the back-plot and the estimate see the same burning as the machine.
//
// A laser (tool mode laser) works while it is switched on with power: M3
// or M4 with an S above 0; a bare M3 or M4 before any S fires at the
// startup power on Marlin (and the classic program, which is Marlin's) and
// burns nothing on grbl and LinuxCNC, whose S starts at 0. grbl's laser
// mode and Marlin never fire on G0; LinuxCNC, its laser wired to the
// spindle, burns along G0 as along G1 while the spindle turns.
//
// A Z-feed tool works where Z stands at or past the working height, seen
// from the free height (job/tool_heights.h): the classic program's at and
// above Z0.05, a profile's mill at and below its cut depth, its spindle's
// M3 working nothing by itself; a move that crosses it works
// from where it crosses. A move that only reaches the working height at
// its end, or leaves it at its start, works nowhere along its way. At the
// laser's height (the job's Z offset, where the programs burn the outline
// with M3) and beyond, the laser's rule holds. A move along Z alone works no way over
// the board: the checks take a plunge's point as no stripe.
//
// The program's end: LinuxCNC ends the program at M2, M30 or a "%" after
// the first line and reads nothing after it; grbl's M2 and M30 reset it, the
// tool switched off until a new M3 or M4; Marlin knows no program end and
// goes on. M0 and M1 bring the machine to rest until it is resumed.
//
//   TBurnRule rule = BurnRuleOf(job);              // the job's firmware and tool mode
//   TWorkedPart part = WorkedPartOf(rule, tool, {false, 0, 0.1, false});   // a plunge past Z0.05
#pragma once

#include <optional>

#include "job/controller_profile.h"
#include "job/gcode_job.h"
#include "job/tool_heights.h"

namespace leiterbahn {

enum class TSpindle { Off, Clockwise, CounterClockwise };

struct TBurnRule {
  TController Controller = TController::Classic;
  std::optional<TToolHeights> ZFeed;  // a Z-feed program: the tool works by its height alone
};

// The tool as the program has switched it.
struct TToolState {
  TSpindle Spindle = TSpindle::Off;
  double Power = 0;       // S in force
  bool PowerSet = false;  // an S has been programmed
};

// The part of a straight move along which the tool works, as fractions of
// the move from its start (0) to its end (1).
struct TWorkedPart {
  bool Works = false;
  double Begin = 0;
  double End = 1;
};

// What the rule needs of a move.
struct TMoveHeights {
  bool Rapid = false;
  double FromZ = 0;
  double ToZ = 0;
  bool AlongZOnly = false;  // X and Y stay
};

TWorkedPart WorkedPartOf(const TBurnRule& rule, const TToolState& tool, const TMoveHeights& move);

// What a firmware does at the program's end (M2, M30).
enum class TProgramEndAction {
  None,     // goes on as if nothing were written (Marlin)
  ToolOff,  // resets: the tool off until switched on anew (grbl)
  Stop,     // reads nothing after it (LinuxCNC)
};

TProgramEndAction ProgramEndActionOf(TController controller);
// LinuxCNC takes a "%" line after the program's first line as its end.
bool PercentEndsProgram(TController controller);

// The job's firmware, tool mode and heights as its run reads them
// (ControllerSettingsOf, job/tool_switches.h): a mill's, or the classic
// heights with the laser's at the job's Z offset, as the generator writes it.
TBurnRule BurnRuleOf(const TGCodeJob& job, const TControllerSettings& settings);
// The same with the settings read from the job; where they are refused, the
// firmware that "Steuerung:" names (classic where it names none it knows)
// with the classic heights.
TBurnRule BurnRuleOf(const TGCodeJob& job);

}  // namespace leiterbahn

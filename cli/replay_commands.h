// The converter's replay commands: --verify and --backplot on the program it
// has just written, and --replay, which reads a program (ours or another
// tool's) in place of writing one. The core replays, checks and draws; here
// the options pick what to do and the PNG file is written.
//
//   TCheckResult check = CheckWrittenProgram(options, plan);  // after WriteProgram(plan, ...)
//   std::fputs(check.Text.c_str(), stdout);                    // --verify's report
//   return check.Passed ? 0 : 1;
#pragma once

#include <string>

#include "cli_options.h"
#include "raster/gcode_generator.h"

namespace leiterbahn::cli {

struct TCheckResult {
  std::string Text;     // --verify's report, empty without --verify
  bool Passed = true;   // false when --verify found a deviation
};

// Nothing without --verify and --backplot. The written program must be a
// file that can be read back; the plan it was written from says what it
// should do.
TCheckResult CheckWrittenProgram(const TCliOptions& options, const TProgramPlan& plan);

// --replay: options.Replay checked against the picture (job, loaded as a
// conversion loads it) and drawn; a back-plot without picture (job null)
// is framed around the work at options.Pitch.
TCheckResult ReplayProgram(const TCliOptions& options, const TGCodeJob* job);

}  // namespace leiterbahn::cli

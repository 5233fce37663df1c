// The replay options a test reads a job's program back with: in Z mode the
// height the copper is worked at and whether M3/M5 switch a mill's spindle,
// as the run's settings say (job/tool_switches.h).
//
//   ReplayGCodeFile(job.OutputFileName, worked, JobReplayOptions(job));
#pragma once

#include "job/gcode_job.h"
#include "job/tool_switches.h"
#include "machine/gcode_replay.h"

namespace leiterbahn::testing_support {

inline TReplayOptions JobReplayOptions(const TGCodeJob& job) {
  TReplayOptions options;
  if (job.ToolMode != kToolModeZFeed) return options;
  const TControllerSettings settings = ControllerSettingsOf(job);
  options.ZWorkHeight = ZWorkHeightOf(settings);
  options.MillSpindle = settings.Mill.has_value();
  return options;
}

}  // namespace leiterbahn::testing_support

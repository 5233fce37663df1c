// The job builder: the one place that turns the machine values, the settings
// the user chose, the output name, the picture as it is to be scanned and the
// scale of the last load into the job of a run. Both front ends call it, so
// the scan size and the refusal of a run after a failed load are decided once.
//
//   TJobSettings settings;                 // the window's check boxes and choices
//   settings.OutputFileName = "board.gcode";
//   TGCodeJob job = BuildJob(fields, settings, {state.Preview, state.Scale, loadCompleted});
//   Generate(job, nullptr, nullptr);       // state.Preview must outlive the run
#pragma once

#include <string>

#include "job/gcode_job.h"
#include "job/parameter_file.h"
#include "picture/bitmap24.h"
#include "picture/picture_loader.h"

namespace leiterbahn {

// What the user chose besides the machine values.
struct TJobSettings {
  std::string OutputFileName;
  int ToolMode = kToolModeNone;
  bool Outline = false;
  bool PauseAfterOutline = false;
  bool Homing = false;
};

// The picture a run scans and the load it came from. The job refers to
// Scanned, which the caller keeps alive and unchanged for the run.
struct TJobPictureSource {
  const TBitmap24& Scanned;  // the picture as transformed: its size is the scan's
  const TScaleInfo& Scale;   // of the last load: the pitches
  bool LoadCompleted;        // false after a failed load: the run is refused
};

TGCodeJob BuildJob(const TParameterFields& values, const TJobSettings& settings, const TJobPictureSource& picture);

}  // namespace leiterbahn

// The machine time that the completion message of "G-Code speichern" names:
// a measure (program_measure.h) follows a second run of the same program on
// a thread of its own (following_run.h), as for the converter's summary, so
// the window's run goes on at its own pace and the time is ready, or nearly
// so, when the program is written. The machine values are the run's own:
// "Parameter.ini" with the window's fields.
//
//   TMachineTime time(job, values);   // starts following at once
//   Generate(job, open, progress, [&](const std::string&) { QString line = time.Line(); ... });
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "job/gcode_job.h"
#include "job/parameter_file.h"
#include "machine/program_measure.h"
#include "raster/following_run.h"

class TMachineTime {
 public:
  // The job and what it refers to are the caller's, kept until this is
  // dropped; a run that failed is stopped then.
  TMachineTime(const leiterbahn::TGCodeJob& job, const leiterbahn::TParameterFields& values);

  // Waits for the following run: "Maschinenzeit etwa 0:41:10 (h:mm:ss) mit
  // Beschleunigung und 5805 Stopps", or the time at the programmed feeds and
  // why there is no estimate (a machine value it cannot use, a program line
  // its replay refuses).
  QString Line();

 private:
  std::string settingsRefusal_;  // the machine values the estimate cannot use
  leiterbahn::TProgramMeasure measure_;
  std::optional<leiterbahn::TFollowingRun> following_;  // last: it follows into measure_
};

// The machine time that the completion message of "G-Code speichern" names:
// a measure (program_measure.h) follows a second run of the same program on
// a thread of its own (WriteProgram, gcode_generator.h), as for the
// converter's summary, so the window's run goes on at its own pace. The
// machine values are the run's own: "Parameter.ini" with the window's fields.
//
//   TMachineTime time(job, values);
//   const TWrittenProgram written = WriteProgram(PlanProgram(job), open, progress, time.Following());
//   QString line = time.Line(written);
#pragma once

#include <QString>
#include <string>

#include "job/gcode_job.h"
#include "job/parameter_file.h"
#include "machine/program_measure.h"
#include "raster/gcode_generator.h"

class TMachineTime {
 public:
  TMachineTime(const leiterbahn::TGCodeJob& job, const leiterbahn::TParameterFields& values);

  // The measure, to follow the program as WriteProgram makes it.
  leiterbahn::TProgramFollowing Following() { return {&measure_, nullptr}; }

  // Once the program is written: "Maschinenzeit etwa 0:41:10 (h:mm:ss) mit
  // Beschleunigung und 5805 Stopps", or the time at the programmed feeds and
  // why there is no estimate (a machine value it cannot use, a program line
  // its replay refuses), or why the following run failed.
  QString Line(const leiterbahn::TWrittenProgram& written);

 private:
  std::string settingsRefusal_;  // the machine values the estimate cannot use
  leiterbahn::TProgramMeasure measure_;
};

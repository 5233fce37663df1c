// A job at its line interval ("Zeilenabstand:", raster_order.h): the
// picture's classes resampled to square cells of the interval
// (picture/line_interval.h), and the job's size and both pitches those of
// the resampled picture, so that the writers, the check and the measure all
// work the same coarser cells. The job records how many of the picture's
// own cells change class (TGCodeJob::IntervalChange), for --verify to say.
//
//   job.LineIntervalText = "0.08";
//   const TGCodeJob atInterval = AtLineInterval(job);   // PitchX == PitchY == 0.08
#pragma once

#include "job/gcode_job.h"

namespace leiterbahn {

// Whether the job asks for a line interval that its picture is not yet at.
// Throws EControllerValueError for a bad value (raster_order.h).
bool NeedsLineInterval(const TGCodeJob& job);

// The job at its line interval; the job as it is when it needs none. Waits
// for classes still being read. Throws EControllerValueError for a bad
// value, std::invalid_argument when the resampled picture would be larger
// than a picture may be.
TGCodeJob AtLineInterval(const TGCodeJob& job);

}  // namespace leiterbahn

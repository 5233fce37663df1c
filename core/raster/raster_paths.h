// The raster block along a path: the picture's copper runs worked line by
// line as the path options ask (both ways, lines without copper skipped and
// lines cut to their copper, rapid G0 over wide free gaps, overscan with the
// laser off at both ends of each worked stretch), and the laser switched
// either by the run's tool commands before a run (classic firmware) or by an
// S on every move (grbl's laser mode, Marlin's inline power). The lines are
// worked bottom up where the job's placement lays them (placement.h): for
// the classic program the cells of each line exactly those the classic
// raster works, for a profile every cell of the picture upright, mirrored
// in X on request.
//
//   TRasterPathForm form;
//   form.InlinePower = true;
//   form.Power = "255";
//   WritePathRaster(out, job, DeriveGCodeValues(job), 128, settings.Path, form, progress);
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "job/controller_profile.h"
#include "job/gcode_job.h"
#include "raster/program_output.h"

namespace leiterbahn {


struct TRasterPathForm {
  bool InlinePower = false;  // S on every G0/G1 (S0 off the copper); else the tool commands before runs
  std::string Power;         // S of the moves over copper, with InlinePower
  bool OffAtEnd = false;     // the tool switched off after the last line (a Z tool lifted before the trailer's move)
};

// Writes the raster block; progress(n) is called at the start of the n-th
// line worked, n = 1 ... Height, also of a skipped one.
void WritePathRaster(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                     const TRasterPathOptions& options, const TRasterPathForm& form, const TGCodeProgress& progress);

}  // namespace leiterbahn

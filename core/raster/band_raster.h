// The raster block in band order, for the controller profiles: the
// picture's copper cut into bands and ordered nearest next (band_plan.h),
// each band worked as a serpentine along its own axis, with G0 from one
// band to the next. Along X a stroke runs from the left edge of its first
// cell to the right edge of its last at the row's Y, as a row of the path
// raster does; along Y it runs through the middle of its column from a
// quarter cell inside its first row to a quarter cell inside its last, so
// that by the check's cell rule (machine/cell_frame.h) it covers exactly
// its cells and never touches the row beyond. The coordinates have two
// decimals where rounding to 0.01 mm keeps every end inside its quarter
// cell, three where the pitch is finer.
//
// The path options read within a band: every band is worked both ways and
// each of its lines is one run, so "Beidseitig scannen:" and "Zeilen
// kuerzen:" hold always; the overscan extends each stroke at both ends
// along its own axis with the laser off; a step from one line's end to the
// next line's start as long as the rapid gap or longer is a G0, a shorter
// one a move at the laser feed with the laser off.
//
//   WriteBandRaster(out, job, DeriveGCodeValues(job), 128, settings.Path, {true, "255"}, progress);
#pragma once

#include <cstdint>

#include "job/controller_profile.h"
#include "job/gcode_job.h"
#include "raster/program_output.h"
#include "raster/raster_paths.h"

namespace leiterbahn {

// Writes the raster block of a profile's job in bands, placed upright
// (placement.h); progress(n) is called for n = 1 ... Height as the bands
// are worked, in proportion. A job whose size is not its picture's (parts
// of the scan outside the picture) is written in rows (raster_paths.h).
void WriteBandRaster(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                     const TRasterPathOptions& options, const TRasterPathForm& form, const TGCodeProgress& progress);

}  // namespace leiterbahn

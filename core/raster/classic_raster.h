// The classic raster block: every picture line from the left edge to the
// right, one X move at the laser feed per run of equal pixels with the
// run's tool command before it (copper or free), then the return at the
// line's end: the return command, G00 back to the X offset and G00 up to
// the next line's Y. The Z-feed program and the classic laser program
// without path options write it (raster_paths.h writes the others).
//
//   WriteClassicRaster(out, job, DeriveGCodeValues(job), 128, progress);
#pragma once

#include <cstdint>

#include "raster/gcode_generator.h"
#include "raster/program_output.h"

namespace leiterbahn {

// progress(y) is called at the start of every picture line y = 1 ... Height.
void WriteClassicRaster(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, std::int32_t threshold,
                        const TGCodeProgress& progress);

}  // namespace leiterbahn

// Where the isolation rings lie on the machine: the affine map from picture
// millimetres (x from the left, y down from the top row) to machine
// millimetres that puts every picture cell where the job's placement lays
// it (job/placement.h), and its inverse, which takes a replayed program's
// moves back onto the picture for the proof. The map is derived from the
// placement's own cells: column c's middle, x = (c + 1/2) * PitchX, lies
// in the middle of the machine's cell of column c, and row r's middle,
// y = (r + 1/2) * PitchY, at RowY(r), so that rings and raster, the check
// and the back-plot place a cell alike (mirrored, upright or classic).
//
//   const TPictureToMachine toMachine = PictureToMachineOf(PlacementOf(job));
//   const TPicturePoint onMachine = toMachine.Apply({1.0, 2.0});
//   const TPicturePoint onPicture = MachineToPictureOf(PlacementOf(job)).Apply(onMachine);
#pragma once

#include "isolation/isolation_rings.h"
#include "job/placement.h"

namespace leiterbahn {

TPictureToMachine PictureToMachineOf(const TPlacement& placement);
TPictureToMachine MachineToPictureOf(const TPlacement& placement);

}  // namespace leiterbahn

// Bridged runs of a row: copper runs whose free gaps of up to a bridge
// length (in cells) are crossed with the beam off instead of ending the
// run. The band plan (band_plan.h) cuts the copper into bands of bridged
// runs, so that a pad ring's few free cells no longer fork a copper pour
// into narrow bands; the writer works a bridged run's copper pieces and
// crosses its gaps with the laser off. Every copper cell still lies in
// exactly one bridged run, and a gap is never burned.
//
//   const TCellRun run = BridgedRunAt(row, width, 12, 3);   // the run holding cell 12, gaps of up to 3 cells bridged
//   ForCopperPieces(row, run, [](const TCellRun& piece) { ... });
#pragma once

#include <cstdint>

#include "picture/classed_picture.h"
#include "raster/band_plan.h"

namespace leiterbahn {

// The bridged run of row that holds the copper cell x: from the first to
// the last cell of the copper runs reached from x over free gaps of at most
// bridgeCells cells (a gap at the picture's edge ends the run).
TCellRun BridgedRunAt(const TClassedRow& row, std::int32_t width, std::int32_t x, std::int32_t bridgeCells);

// The first bridged run of row, left to right, at or after cell x; To is
// From (= width) when none is left.
TCellRun NextBridgedRun(const TClassedRow& row, std::int32_t width, std::int32_t x, std::int32_t bridgeCells);

// Calls piece(run) for each copper run within the bridged run, left to right.
template <typename Piece>
void ForCopperPieces(const TClassedRow& row, const TCellRun& bridged, Piece piece) {
  std::int32_t x = bridged.From;
  while (x < bridged.To) {
    const std::int32_t copper = row.RunEnd(x, bridged.To, TPixelClass::Free);
    if (copper == bridged.To) return;
    const std::int32_t end = row.RunEnd(copper, bridged.To, TPixelClass::Copper);
    piece(TCellRun{copper, end});
    x = end;
  }
}

// The bridge length in cells of pitchMm each: the widest gap whose length
// is at most bridgeMm (0 for none).
std::int32_t BridgeCellsOf(double bridgeMm, double pitchMm);

}  // namespace leiterbahn

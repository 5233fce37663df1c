// The order of a band plan (band_plan.h): from its start cell, always the band
// with the end nearest to where the machine stands, worked from that end.
// The ends are kept in a grid of buckets of about one band each, searched
// ring by ring outwards from the machine, so that finding the next band
// costs the bands near it, not all bands left.
//
//   std::vector<TBand> bands = FindBands(classes);
//   OrderBands(bands, {.PitchX = 0.05, .PitchY = 0.05});   // bands now in order, each with its start
#pragma once

#include <vector>

#include "raster/band_plan.h"

namespace leiterbahn {

// Puts bands (as FindBands gives them) into their order and sets each
// band's FromLastLine and FirstLineForward, starting from the start cell.
// The pitches must be finite and above 0.
void OrderBands(std::vector<TBand>& bands, const TBandPlanOptions& options, TCell start = {});

}  // namespace leiterbahn

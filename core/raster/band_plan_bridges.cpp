#include "raster/band_plan_bridges.h"

#include <algorithm>
#include <cmath>

namespace leiterbahn {

namespace {

// The first column s <= x from which cells s ... x of row are all copper
// (cell x is copper), found up to 64 columns at a time.
std::int32_t RunStart(const TClassedRow& row, std::int32_t x) {
  std::int32_t start = x;  // cells start ... x are copper
  while (start > 0) {
    const std::int32_t from = std::max(0, start - 64);
    if (row.RunEnd(from, start, TPixelClass::Copper) == start) {
      start = from;
      continue;
    }
    // A free cell lies in from ... start - 1: the run starts after the last one.
    std::int32_t copper = from;
    while (true) {
      const std::int32_t free = row.RunEnd(copper, start, TPixelClass::Copper);
      if (free == start) return copper;
      copper = row.RunEnd(free, start, TPixelClass::Free);
      if (copper == start) return start;
    }
  }
  return 0;
}

// The last copper cell of from ... to - 1, or -1.
std::int32_t LastCopper(const TClassedRow& row, std::int32_t from, std::int32_t to) {
  std::int32_t last = -1;
  for (std::int32_t x = from; x < to;) {
    const std::int32_t copper = row.RunEnd(x, to, TPixelClass::Free);
    if (copper == to) break;
    x = row.RunEnd(copper, to, TPixelClass::Copper);
    last = x - 1;
  }
  return last;
}

// A gap of g free cells is bridged when g <= bridgeCells: copper within
// bridgeCells + 1 cells of the run's edge continues it.
std::int32_t BridgedStart(const TClassedRow& row, std::int32_t start, std::int32_t bridgeCells) {
  while (bridgeCells > 0 && start > 0) {
    const std::int32_t copper = LastCopper(row, std::max(0, start - bridgeCells - 1), start);
    if (copper < 0) break;
    start = RunStart(row, copper);
  }
  return start;
}

std::int32_t BridgedEnd(const TClassedRow& row, std::int32_t width, std::int32_t end, std::int32_t bridgeCells) {
  while (bridgeCells > 0 && end < width) {
    const std::int32_t reach = std::min(width, end + bridgeCells + 1);
    const std::int32_t copper = row.RunEnd(end, reach, TPixelClass::Free);
    if (copper == reach) break;
    end = row.RunEnd(copper, width, TPixelClass::Copper);
  }
  return end;
}

}  // namespace

TCellRun BridgedRunAt(const TClassedRow& row, std::int32_t width, std::int32_t x, std::int32_t bridgeCells) {
  return {BridgedStart(row, RunStart(row, x), bridgeCells),
          BridgedEnd(row, width, row.RunEnd(x, width, TPixelClass::Copper), bridgeCells)};
}

// From 0 or the end of a bridged run no gap before the next copper is bridged.
TCellRun NextBridgedRun(const TClassedRow& row, std::int32_t width, std::int32_t x, std::int32_t bridgeCells) {
  const std::int32_t copper = row.RunEnd(x, width, TPixelClass::Free);
  if (copper == width) return {width, width};
  return {copper, BridgedEnd(row, width, row.RunEnd(copper, width, TPixelClass::Copper), bridgeCells)};
}

std::int32_t BridgeCellsOf(double bridgeMm, double pitchMm) {
  if (!(bridgeMm > 0) || !(pitchMm > 0)) return 0;
  return static_cast<std::int32_t>(std::min(1e6, std::floor(bridgeMm / pitchMm + 1e-9)));
}

}  // namespace leiterbahn

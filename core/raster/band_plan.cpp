#include "raster/band_plan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "raster/band_plan_bridges.h"
#include "raster/band_plan_order.h"

namespace leiterbahn {

namespace {

// A run of the row in hand or the row above, with what it touches.
struct TRowRun {
  TCellRun Run;                     // a bridged run (band_plan_bridges.h)
  bool Bridged = false;             // it crosses a free gap
  std::int32_t Band = 0;            // the band it belongs to
  std::int32_t TouchedBelow = 0;    // runs of the next row it touches
  std::int32_t FirstAbove = 0;      // the runs of the row above it touches
  std::int32_t TouchedAbove = 0;
};

// runs: the bridged runs of row, left to right.
void FindRuns(const TClassedRow& row, std::int32_t width, std::int32_t bridgeCells, std::vector<TRowRun>& runs) {
  runs.clear();
  std::int32_t x = 0;
  while (true) {
    const TCellRun run = NextBridgedRun(row, width, x, bridgeCells);
    if (run.From == width) return;
    const bool bridged = bridgeCells > 0 && row.RunEnd(run.From, run.To, TPixelClass::Copper) != run.To;
    runs.push_back({run, bridged});
    x = run.To;
  }
}

// Which runs of the row above each run of below touches, and how many of
// below each run of above touches ([a, b) and [c, d) touch when a <= d and
// c <= b). Both rows' runs are sorted and apart, so the runs a run touches
// are consecutive.
void CountTouches(std::vector<TRowRun>& above, std::vector<TRowRun>& below) {
  std::size_t first = 0;
  for (TRowRun& run : below) {
    while (first < above.size() && above[first].Run.To < run.Run.From) ++first;
    std::size_t last = first;
    while (last < above.size() && above[last].Run.From <= run.Run.To) ++above[last++].TouchedBelow;
    run.FirstAbove = static_cast<std::int32_t>(first);
    run.TouchedAbove = static_cast<std::int32_t>(last - first);
  }
}

// What a band must remember while it grows, beyond the band itself: whether
// each of its columns is still one run (the valley of starts and the peak
// of ends, as band_plan.h says).
struct TGrowth {
  bool Bridged = false;  // a run crosses a gap: its columns are not runs of copper
  bool StartsRising = false;
  bool EndsFalling = false;
  bool ColumnsAreRuns = true;
};

// A run much shorter or longer than the one above it (band_plan.h): a
// trace leaving a wide piece of copper, or the arm of an L. A pad's rows,
// widening by a cell or two each, stay one band.
bool WidthBreaks(const TCellRun& above, const TCellRun& run) {
  const std::int32_t shorter = std::min(above.Length(), run.Length());
  const std::int32_t longer = std::max(above.Length(), run.Length());
  return longer - shorter > 2 && longer > 2 * shorter;
}

TBand StartBand(std::int32_t row, const TCellRun& run) {
  TBand band;
  band.FirstRow = band.LastRow = row;
  band.FirstRowRun = band.LastRowRun = run;
  band.FirstColumn = run.From;
  band.LastColumn = run.To - 1;
  band.FirstColumnRun = band.LastColumnRun = {row, row + 1};
  band.Cells = run.Length();
  return band;
}

void GrowBand(TBand& band, TGrowth& growth, std::int32_t row, const TCellRun& run) {
  const TCellRun& last = band.LastRowRun;
  if (run.From > last.From) growth.StartsRising = true;
  if (run.From < last.From && growth.StartsRising) growth.ColumnsAreRuns = false;
  if (run.To < last.To) growth.EndsFalling = true;
  if (run.To > last.To && growth.EndsFalling) growth.ColumnsAreRuns = false;
  // A column is the band's first (last) on the rows whose run starts (ends)
  // there; with a valley of starts those rows follow each other.
  if (run.From < band.FirstColumn) {
    band.FirstColumn = run.From;
    band.FirstColumnRun = {row, row + 1};
  } else if (run.From == band.FirstColumn) {
    band.FirstColumnRun.To = row + 1;
  }
  if (run.To - 1 > band.LastColumn) {
    band.LastColumn = run.To - 1;
    band.LastColumnRun = {row, row + 1};
  } else if (run.To - 1 == band.LastColumn) {
    band.LastColumnRun.To = row + 1;
  }
  band.LastRow = row;
  band.LastRowRun = run;
  band.Cells += run.Length();
}

TScanAxis AxisOf(const TBand& band, const TGrowth& growth) {
  const std::int32_t columns = band.LastColumn - band.FirstColumn + 1;
  const std::int32_t rows = band.LastRow - band.FirstRow + 1;
  return growth.ColumnsAreRuns && !growth.Bridged && columns < rows ? TScanAxis::Y : TScanAxis::X;
}

}  // namespace

TCell TBand::Entry(bool fromLastLine, bool forward) const {
  if (Axis == TScanAxis::X) {
    const TCellRun& run = fromLastLine ? LastRowRun : FirstRowRun;
    return {forward ? run.From : run.To - 1, fromLastLine ? LastRow : FirstRow};
  }
  const TCellRun& run = fromLastLine ? LastColumnRun : FirstColumnRun;
  return {fromLastLine ? LastColumn : FirstColumn, forward ? run.From : run.To - 1};
}

TCell TBand::Exit(bool fromLastLine, bool forward) const {
  const bool lastForward = forward == (Lines() % 2 == 1);
  return Entry(!fromLastLine, !lastForward);
}

TCellPoint TBand::EntryPoint(bool fromLastLine, bool forward) const {
  if (Axis == TScanAxis::X) {
    const TCellRun& run = fromLastLine ? LastRowRun : FirstRowRun;
    return {static_cast<double>(forward ? run.From : run.To), (fromLastLine ? LastRow : FirstRow) + 0.5};
  }
  const TCellRun& run = fromLastLine ? LastColumnRun : FirstColumnRun;
  return {(fromLastLine ? LastColumn : FirstColumn) + 0.5, forward ? run.From + 0.25 : run.To - 0.25};
}

// The last line ends where a stroke the other way along it would start.
TCellPoint TBand::ExitPoint(bool fromLastLine, bool forward) const {
  const bool lastForward = forward == (Lines() % 2 == 1);
  return EntryPoint(!fromLastLine, !lastForward);
}

// The touching bridged run has copper within bridgeCells + 1 cells of
// run (its gaps are no wider), but copper found there first may belong to
// a bridged run that ends before run.
TCellRun TouchingRun(const TClassedRow& row, std::int32_t width, const TCellRun& run, std::int32_t bridgeCells) {
  const std::int32_t from = std::max(0, run.From - 1 - bridgeCells);
  const std::int32_t to = std::min(width, run.To + 1 + bridgeCells);
  for (std::int32_t x = from;;) {
    const std::int32_t copper = row.RunEnd(x, to, TPixelClass::Free);
    if (copper == to) throw std::logic_error("no run touches the band's run");
    // Without bridges a run found after a free cell starts where it is found.
    const TCellRun touching = copper == from || bridgeCells > 0
                                  ? BridgedRunAt(row, width, copper, bridgeCells)
                                  : TCellRun{copper, row.RunEnd(copper, width, TPixelClass::Copper)};
    if (touching.From <= run.To && touching.To >= run.From) return touching;
    x = touching.To;
  }
}

// Rows still being read are taken as they come (TClassedPicture::Row waits).
std::vector<TBand> FindBands(const TClassedPicture& classes, std::int32_t bridgeCells) {
  const std::int32_t width = classes.Width();
  std::vector<TBand> bands;
  std::vector<TGrowth> growths;
  std::vector<TRowRun> above;
  std::vector<TRowRun> below;
  for (std::int32_t y = 0; y < classes.Height(); ++y) {
    FindRuns(classes.Row(y), width, bridgeCells, below);
    CountTouches(above, below);
    for (TRowRun& run : below) {
      if (run.TouchedAbove == 1 && above[static_cast<std::size_t>(run.FirstAbove)].TouchedBelow == 1 &&
          !WidthBreaks(above[static_cast<std::size_t>(run.FirstAbove)].Run, run.Run)) {
        run.Band = above[static_cast<std::size_t>(run.FirstAbove)].Band;
        const auto band = static_cast<std::size_t>(run.Band);
        GrowBand(bands[band], growths[band], y, run.Run);
        growths[band].Bridged |= run.Bridged;
      } else {
        run.Band = static_cast<std::int32_t>(bands.size());
        bands.push_back(StartBand(y, run.Run));
        growths.push_back({.Bridged = run.Bridged});
      }
    }
    std::swap(above, below);
  }
  for (std::size_t b = 0; b < bands.size(); ++b) bands[b].Axis = AxisOf(bands[b], growths[b]);
  return bands;
}

TBandPlan PlanBands(const TClassedPicture& classes, const TBandPlanOptions& options, TCell start) {
  const auto usable = [](double pitch) { return std::isfinite(pitch) && pitch > 0; };
  if (!usable(options.PitchX) || !usable(options.PitchY))
    throw std::invalid_argument("band plan: pitches must be finite and above 0");
  TBandPlan plan;
  plan.Width = classes.Width();
  plan.Height = classes.Height();
  plan.Start = start;
  plan.BridgeCells = std::max(0, options.BridgeCells);
  plan.Bands = FindBands(classes, plan.BridgeCells);
  OrderBands(plan.Bands, options, start);
  for (const TBand& band : plan.Bands)
    if (band.Axis == TScanAxis::Y) plan.WidestColumnBand = std::max(plan.WidestColumnBand, band.Lines());
  return plan;
}

}  // namespace leiterbahn

#include "raster/band_plan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "raster/band_plan_order.h"

namespace leiterbahn {

namespace {

// A run of the row in hand or the row above, with what it touches.
struct TRowRun {
  TCellRun Run;
  std::int32_t Band = 0;            // the band it belongs to
  std::int32_t TouchedBelow = 0;    // runs of the next row it touches
  std::int32_t FirstAbove = 0;      // the runs of the row above it touches
  std::int32_t TouchedAbove = 0;
};

// runs: the copper runs of row, left to right.
void FindRuns(const TClassedRow& row, std::int32_t width, std::vector<TRowRun>& runs) {
  runs.clear();
  std::int32_t x = 0;
  while (true) {
    x = row.RunEnd(x, width, TPixelClass::Free);
    if (x == width) return;
    const std::int32_t end = row.RunEnd(x, width, TPixelClass::Copper);
    runs.push_back({{x, end}});
    x = end;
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
  return growth.ColumnsAreRuns && columns < rows ? TScanAxis::Y : TScanAxis::X;
}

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

TCellRun TouchingRun(const TClassedRow& row, std::int32_t width, const TCellRun& run) {
  const std::int32_t from = std::max(0, run.From - 1);
  const std::int32_t to = std::min(width, run.To + 1);
  const std::int32_t copper = row.RunEnd(from, to, TPixelClass::Free);
  if (copper == to) throw std::logic_error("no run touches the band's run");
  const std::int32_t start = copper == from ? RunStart(row, copper) : copper;
  return {start, row.RunEnd(copper, width, TPixelClass::Copper)};
}

// Rows still being read are taken as they come (TClassedPicture::Row waits).
std::vector<TBand> FindBands(const TClassedPicture& classes) {
  const std::int32_t width = classes.Width();
  std::vector<TBand> bands;
  std::vector<TGrowth> growths;
  std::vector<TRowRun> above;
  std::vector<TRowRun> below;
  for (std::int32_t y = 0; y < classes.Height(); ++y) {
    FindRuns(classes.Row(y), width, below);
    CountTouches(above, below);
    for (TRowRun& run : below) {
      if (run.TouchedAbove == 1 && above[static_cast<std::size_t>(run.FirstAbove)].TouchedBelow == 1 &&
          !WidthBreaks(above[static_cast<std::size_t>(run.FirstAbove)].Run, run.Run)) {
        run.Band = above[static_cast<std::size_t>(run.FirstAbove)].Band;
        const auto band = static_cast<std::size_t>(run.Band);
        GrowBand(bands[band], growths[band], y, run.Run);
      } else {
        run.Band = static_cast<std::int32_t>(bands.size());
        bands.push_back(StartBand(y, run.Run));
        growths.emplace_back();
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
  plan.Bands = FindBands(classes);
  OrderBands(plan.Bands, options, start);
  for (const TBand& band : plan.Bands)
    if (band.Axis == TScanAxis::Y) plan.WidestColumnBand = std::max(plan.WidestColumnBand, band.Lines());
  return plan;
}

}  // namespace leiterbahn

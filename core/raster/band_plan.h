// The band plan: an order in which a laser works a picture's copper without
// crossing the whole board on every line. The copper is cut into bands,
// stacks of consecutive rows in which one piece of copper has exactly one
// run per row; each band is worked whole as a serpentine (both ways), along
// its rows or along its columns, and the machine travels with G0 from one
// band to the nearest one left. Every row crossing the whole board costs
// the board's width on each line; a band costs its own copper, the short
// steps between its lines and one travel.
//
//   TBandPlan plan = PlanBands(classes, {.PitchX = 0.08, .PitchY = 0.08});
//   TBandStrokes strokes(classes, plan);         // band_plan_cursor.h
//   for (TPlanStep step; strokes.Next(step);) ...
//
// The rules, in cell coordinates (column x, row y, row 0 at the top):
// - Runs on adjacent rows touch when they share a column or meet at a
//   corner (8-connectivity: [a, b) and [c, d) touch when a <= d and c <= b).
// - Rows are taken top-down. A run continues the band of the run above it
//   when the two touch each other, neither touches another run of the
//   other's row, and neither is more than twice as long as the other by
//   more than two cells; otherwise it starts a band of its own. So where a
//   piece of copper forks (a Y read downwards) or two pieces merge, the
//   rows below the fork or merge start new bands, runs of one row are
//   always in different bands, and where a thin trace leaves a wide piece
//   of copper (the arm of an L) it is a band of its own, worked along Y
//   when it runs down, in place of a turn on every row.
// - A band is worked along Y, column by column, when each of its columns is
//   one run of rows as well and it has fewer columns than rows: fewer lines
//   to turn at. Each column is one run when the runs' starts, top-down,
//   first never rise and then never fall (a valley), and the runs' ends
//   first never fall and then never rise (a peak); a band that is not so
//   shaped is worked along X, so that the strokes are always exactly the
//   band's cells.
// - The order starts in the middle of the start cell, where the machine
//   stands before the raster ((0, 0) unless given: a writer that lays the board
//   upright starts at the bottom left cell, (0, Height - 1)). The
//   next band is the one with an end nearest (straight distance in mm) to
//   where the machine stands after the last; its ends are the two ends of
//   its first line and of its last line, taken where the machine's strokes
//   start and end (TBand::EntryPoint). Ties go to the band found first
//   top-down, then to its first line, then to the forward end. The band is
//   worked from that end: the nearest line first, starting at the nearest
//   end, each following line the other way.
// - With a bridge length, a row's runs are its bridged runs: copper runs
//   joined over free gaps of up to that many cells (band_plan_bridges.h),
//   which the rules above take as runs. A band with a bridged gap is worked
//   along X, where its strokes cross the gaps with the beam off.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/classed_picture.h"

namespace leiterbahn {

enum class TScanAxis : std::uint8_t { X, Y };

// Cells From ... To - 1 of one line: columns of a row, or rows of a column.
struct TCellRun {
  std::int32_t From = 0;
  std::int32_t To = 0;
  std::int32_t Length() const { return To - From; }
  bool operator==(const TCellRun&) const = default;
};

struct TCell {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TCell&) const = default;
};

// A point of the machine's path in cells: X from the left edge of column 0,
// Y from the top edge of row 0.
struct TCellPoint {
  double X = 0;
  double Y = 0;
};

struct TBand {
  std::int32_t FirstRow = 0;      // the band's rows, FirstRow ... LastRow
  std::int32_t LastRow = 0;
  TCellRun FirstRowRun;           // its columns on FirstRow and on LastRow
  TCellRun LastRowRun;
  std::int32_t FirstColumn = 0;   // the band's columns, FirstColumn ... LastColumn
  std::int32_t LastColumn = 0;
  TCellRun FirstColumnRun;        // its rows on FirstColumn and on LastColumn (meant for bands along Y)
  TCellRun LastColumnRun;
  std::int64_t Cells = 0;         // the cells its strokes run over, bridged gaps included
  TScanAxis Axis = TScanAxis::X;
  bool FromLastLine = false;      // its lines are worked from the last (bottom row, right column) back
  bool FirstLineForward = true;   // its first worked line runs towards higher columns (X) or rows (Y)

  // Rows along X, columns along Y.
  std::int32_t Lines() const { return Axis == TScanAxis::X ? LastRow - FirstRow + 1 : LastColumn - FirstColumn + 1; }
  // The cell its work starts on, for a start from its first or last line,
  // forward or not; the band's own choice when no arguments are given.
  TCell Entry(bool fromLastLine, bool forward) const;
  TCell Entry() const { return Entry(FromLastLine, FirstLineForward); }
  // The cell its work ends on, for that start.
  TCell Exit(bool fromLastLine, bool forward) const;
  TCell Exit() const { return Exit(FromLastLine, FirstLineForward); }
  // Where the machine stands when that work starts and when it ends, as
  // band_raster.cpp writes the strokes: a row's stroke runs along the
  // middle of its row from the outer edge of its first cell to the outer
  // edge of its last; a column's along the middle of its column from a
  // quarter cell inside its first cell to a quarter cell inside its last.
  TCellPoint EntryPoint(bool fromLastLine, bool forward) const;
  TCellPoint ExitPoint(bool fromLastLine, bool forward) const;
  TCellPoint ExitPoint() const { return ExitPoint(FromLastLine, FirstLineForward); }
};

struct TBandPlanOptions {
  double PitchX = 1;  // mm per column, for the distances of the order
  double PitchY = 1;  // mm per row
  // Free gaps of up to this many cells within a row are bridged: the band's
  // runs are bridged runs (band_plan_bridges.h), crossed with the beam off.
  std::int32_t BridgeCells = 0;
};

// Memory: 64 bytes per band (TBand). While planning, in addition up to
// about 130 bytes per band (the order's grid of ends and the ordered copy)
// and two rows' runs (20 bytes per run); the picture is not copied.
struct TBandPlan {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<TBand> Bands;             // in the order they are worked
  std::int32_t WidestColumnBand = 0;    // columns of the widest band along Y
  TCell Start;                          // where the order started
  std::int32_t BridgeCells = 0;         // the bridged gaps' widest, in cells
};

// The bands of the copper of classes, each with its axis, in their order
// from start, where the machine stands. Throws std::invalid_argument for
// pitches that are not finite and above 0.
TBandPlan PlanBands(const TClassedPicture& classes, const TBandPlanOptions& options = {}, TCell start = {});

// The bands as the rows give them, top-down, each with its axis, not yet
// ordered (every band forward from its first line); runs bridged over gaps
// of up to bridgeCells cells.
std::vector<TBand> FindBands(const TClassedPicture& classes, std::int32_t bridgeCells = 0);

// The first (bridged) copper run of row, left to right, that touches run
// (one of the row above or below); within a band, where it is the only
// one, the band's run on that row. Throws std::logic_error when no run
// touches it.
TCellRun TouchingRun(const TClassedRow& row, std::int32_t width, const TCellRun& run, std::int32_t bridgeCells = 0);

}  // namespace leiterbahn

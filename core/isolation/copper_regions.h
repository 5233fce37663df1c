// TCopperRegions: the connected pieces of copper of a classed picture, each
// with its number, kept as runs of copper cells per row with the region of
// each run (12 bytes a run: 2.9 MiB on the large board, under its classes'
// 4.5 MB, where a label per cell would take 32 times the classes).
//
// Copper cells that touch only at a corner belong to one region: the union
// of their squares is connected, and a burn that keeps them apart would
// have to pass through a point, which no beam of any width does. The test
// of isolation (isolation_proof.h) is strict in the same sense.
//
// Positions in mm are picture coordinates: cell (column c, row r) spans x
// from c * PitchX to (c + 1) * PitchX and y from r * PitchY to (r + 1) * PitchY,
// y downwards from the top row.
//
//   TCopperRegions regions = TCopperRegions::Of(classes);
//   std::int32_t region = regions.RegionAt(column, row);   // -1 on free cells
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/classed_picture.h"

namespace leiterbahn {

// A point in picture coordinates, mm.
struct TPicturePoint {
  double X = 0;
  double Y = 0;
  bool operator==(const TPicturePoint&) const = default;
};

struct TPitches {
  double X = 0;  // mm per column
  double Y = 0;  // mm per row
  TPicturePoint CentreOf(std::int32_t column, std::int32_t row) const {
    return {(column + 0.5) * X, (row + 0.5) * Y};
  }
};

// A cell of the picture by its column and row (row 0 at the top).
struct TRegionCell {
  std::int32_t Column = 0;
  std::int32_t Row = 0;
  bool operator==(const TRegionCell&) const = default;
};

// Copper cells Begin ... End - 1 of one row, all of region Region.
struct TCopperRun {
  std::int32_t Begin = 0;
  std::int32_t End = 0;
  std::int32_t Region = 0;
};

class TCopperRegions {
 public:
  static TCopperRegions Of(const TClassedPicture& classes);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::int32_t Count() const { return static_cast<std::int32_t>(firstCells_.size()); }

  // Row row's runs, left to right.
  std::span<const TCopperRun> RunsOf(std::int32_t row) const {
    return {runs_.data() + rowStarts_[static_cast<std::size_t>(row)],
            runs_.data() + rowStarts_[static_cast<std::size_t>(row) + 1]};
  }
  // The region of a cell inside the picture; -1 where it is free.
  std::int32_t RegionAt(std::int32_t column, std::int32_t row) const;
  // Region region's first cell: its top row's leftmost. Regions are numbered
  // in the order of their first cells, rows from the top, then columns.
  TRegionCell FirstCellOf(std::int32_t region) const { return firstCells_[static_cast<std::size_t>(region)]; }

  // The region of the copper cell whose square lies nearest point, among
  // those nearer than reach mm; -1 when there is none.
  std::int32_t NearestRegion(TPicturePoint point, double reach, TPitches pitches) const;

  std::size_t MemoryBytes() const {
    return runs_.capacity() * sizeof(TCopperRun) + rowStarts_.capacity() * sizeof(std::size_t) +
           firstCells_.capacity() * sizeof(TRegionCell);
  }

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<TCopperRun> runs_;
  std::vector<std::size_t> rowStarts_;  // runs of row r: rowStarts_[r] ... rowStarts_[r + 1] - 1
  std::vector<TRegionCell> firstCells_;
};

// Calls touch(i, j) for each run above[i] of a row and run row[j] of the
// next row that touch, at an edge or at a corner (runs of a row sorted and
// apart, as Begin and End of TCopperRun).
template <typename Run, typename Touch>
void ForTouchingRuns(std::span<const Run> above, std::span<const Run> row, Touch touch) {
  std::size_t a = 0;
  for (std::size_t j = 0; j < row.size(); ++j) {
    while (a < above.size() && above[a].End < row[j].Begin) ++a;  // ends before row[j]'s left corner
    for (std::size_t i = a; i < above.size() && above[i].Begin <= row[j].End; ++i) touch(i, j);
  }
}

// The distance in mm between two cells' squares with freeColumns columns
// and freeRows rows between them (0 and 0 for neighbours).
inline double GapBetween(std::int32_t freeColumns, std::int32_t freeRows, TPitches pitches) {
  return std::hypot(freeColumns * pitches.X, freeRows * pitches.Y);
}

}  // namespace leiterbahn

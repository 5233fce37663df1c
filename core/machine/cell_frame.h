// The cells a replayed program works, as a picture's pixels: a frame of
// Columns x Rows cells, column i over X from X0 + i * PitchX to
// X0 + (i + 1) * PitchX and row j the raster line at Y0 + j * PitchY (as the
// generator works one picture line at one Y). A move covers the cells whose
// middle it passes on the row nearest its Y when it runs along X; any other
// move covers, in each row it crosses, the cells its part within half a
// pitch of the row's Y passes through. The verification and the back-plot
// both place a program's moves through this one rule.
//
//   TCellFrame frame{10.0, 19.5, 0.5, 0.5, 3, 3};
//   VisitMoveCells(frame, from, to, [](std::int32_t row, std::int32_t first, std::int32_t last) { ... });
//   TCellBits worked(3, 3);
//   worked.SetSpan(1, 0, 2);               // row 1, columns 0 ... 2
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "machine/gcode_replay.h"

namespace leiterbahn {

struct TCellFrame {
  double X0 = 0;        // left edge of column 0, mm
  double Y0 = 0;        // Y of row 0, mm
  double PitchX = 0;    // mm per column
  double PitchY = 0;    // mm per row
  std::int32_t Columns = 0;
  std::int32_t Rows = 0;
};

// Row, first and last column (inclusive) of a run of covered cells, inside the frame.
using TCellSpanVisitor = std::function<void(std::int32_t row, std::int32_t first, std::int32_t last)>;

// Calls visit for the cells the straight move from "from" to "to" covers
// (Z is not looked at). A move that covers no cell's middle visits nothing.
void VisitMoveCells(const TCellFrame& frame, const TReplayPosition& from, const TReplayPosition& to,
                    const TCellSpanVisitor& visit);

// One bit per cell, rows of whole 64-bit words.
class TCellBits {
 public:
  TCellBits() = default;
  TCellBits(std::int32_t columns, std::int32_t rows);

  std::int32_t Columns() const { return columns_; }
  std::int32_t Rows() const { return rows_; }
  bool At(std::int32_t column, std::int32_t row) const {
    const std::uint64_t word = words_[Index(row) + static_cast<std::size_t>(column) / 64];
    return (word >> (static_cast<unsigned>(column) % 64)) & 1u;
  }
  void Set(std::int32_t column, std::int32_t row) { SetSpan(row, column, column); }
  // Columns first ... last of the row; both inside the frame, first <= last.
  void SetSpan(std::int32_t row, std::int32_t first, std::int32_t last);
  void ClearRow(std::int32_t row);
  // The first column from "from" on where this and other differ, or Columns().
  std::int32_t FirstDifference(const TCellBits& other, std::int32_t row, std::int32_t from) const {
    return FirstDifference(other, row, row, from);
  }
  // The same between this one's row and other's otherRow, of as many columns.
  std::int32_t FirstDifference(const TCellBits& other, std::int32_t row, std::int32_t otherRow,
                               std::int32_t from) const;

 private:
  std::size_t Index(std::int32_t row) const { return static_cast<std::size_t>(row) * wordsPerRow_; }

  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;
  std::size_t wordsPerRow_ = 0;
  std::vector<std::uint64_t> words_;
};

}  // namespace leiterbahn

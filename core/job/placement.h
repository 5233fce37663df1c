// Where a job's picture lies on the machine: for picture column c and row r
// (both from 0, row 0 the picture's top row) the X a raster works the cell
// over and the Y it works the row at, for the writers (raster/) and for the
// check and the back-plot (machine/), so that both place every cell alike.
//
// The classic program lays the board as it always did: column c over X from
// Xo + c * PitchX to Xo + (c + 1) * PitchX, row r at Yo + (r - 1) * PitchY,
// the top row at the lowest Y (on a machine with Y away from the operator
// the board comes out mirrored top to bottom, which "Spiegele BMP" undoes),
// and row 0 and column 0 never worked (its loop counts from 1). A
// controller profile lays it upright: row r at Yo + (Height - 1 - r) * PitchY,
// the bottom row at Yo and the top row at the highest Y, every row and every
// column worked; with "Spiegeln: ja" (a bottom layer) column c lies over X
// from Xo + (Width - 1 - c) * PitchX to Xo + (Width - c) * PitchX.
//
// The machine's cells: cell i lies between the column edges i and i + 1, at
// X = Xo + i * PitchX ... Xo + (i + 1) * PitchX; a mirror only changes which
// column a cell shows. The raster's lines are worked bottom up (Y rising).
//
//   const TPlacement placement = PlacementOf(job);
//   placement.RowY(0);        // the Y of the picture's top row, mm
//   placement.CellLeftX(c);   // where column c begins on the machine
#pragma once

#include <algorithm>
#include <cstdint>

#include "job/controller_profile.h"
#include "job/gcode_job.h"

namespace leiterbahn {

// The key of "Parameter.ini" that mirrors X for a bottom layer: ja or nein.
inline constexpr const char* kMirrorKeyName = "Spiegeln:";

class TPlacement {
 public:
  TPlacement() = default;
  TPlacement(TPlacementKind kind, bool mirrorX, std::int32_t xo, std::int32_t yo, double pitchX, double pitchY,
             std::int32_t width, std::int32_t height)
      : upright_(kind == TPlacementKind::Upright),
        mirrorX_(mirrorX),
        xo_(xo),
        yo_(yo),
        pitchX_(pitchX),
        pitchY_(pitchY),
        width_(std::max(width, 0)),
        height_(std::max(height, 0)) {}

  bool Upright() const { return upright_; }
  bool MirrorsX() const { return mirrorX_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  double PitchX() const { return pitchX_; }
  double PitchY() const { return pitchY_; }

  // The first picture row and column the raster reads: the classic one
  // starts at 1 (its cell 0 takes the class carried over from the line
  // before), a profile at 0.
  std::int32_t FirstRow() const { return upright_ ? 0 : 1; }
  std::int32_t FirstColumn() const { return upright_ ? 0 : 1; }

  // The raster's Height lines, bottom up: line i (from 0) works picture row
  // RowOfLine(i). The classic one's last line works row Height, below the
  // picture, which reads white.
  std::int32_t Lines() const { return height_; }
  std::int32_t RowOfLine(std::int32_t line) const { return upright_ ? height_ - 1 - line : line + 1; }

  // The Y picture row r is worked at, mm.
  double RowY(std::int32_t row) const {
    return upright_ ? yo_ + (height_ - 1 - row) * pitchY_ : yo_ + (row - 1) * pitchY_;
  }

  // The machine's cell of picture column c, and the column a cell shows
  // (the same mapping both ways); any c, also outside the picture.
  std::int32_t CellOfColumn(std::int32_t column) const { return mirrorX_ ? width_ - 1 - column : column; }
  std::int32_t ColumnOfCell(std::int32_t cell) const { return CellOfColumn(cell); }
  double EdgeX(std::int32_t edge) const { return xo_ + edge * pitchX_; }
  double CellLeftX(std::int32_t column) const { return EdgeX(CellOfColumn(column)); }
  double CellRightX(std::int32_t column) const { return EdgeX(CellOfColumn(column) + 1); }

  // The frame of rows a check compares, frame row j at FrameY0() + j * PitchY
  // (Y rising), j = 0 ... FrameRows() - 1: the classic rows 0 ... Height (row
  // 0 never worked, row Height below the picture), a profile's rows 0 ...
  // Height - 1. Both mappings hold beyond the frame too (a margin around it).
  std::int32_t FrameRows() const { return upright_ ? height_ : height_ + 1; }
  double FrameY0() const { return upright_ ? static_cast<double>(yo_) : yo_ - pitchY_; }
  std::int32_t FrameRowOfRow(std::int32_t row) const { return upright_ ? height_ - 1 - row : row; }
  std::int32_t RowOfFrameRow(std::int32_t frameRow) const { return FrameRowOfRow(frameRow); }

 private:
  bool upright_ = false;
  bool mirrorX_ = false;
  std::int32_t xo_ = 0;
  std::int32_t yo_ = 0;
  double pitchX_ = 0;
  double pitchY_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

// The job's placement: its profile's kind (the classic one for the classic
// program, upright for every controller profile), mirrored by "Spiegeln: ja". Throws
// EControllerValueError for a controller or "Spiegeln:" value that is not
// allowed, and for a mirror asked of the classic program.
TPlacement PlacementOf(const TGCodeJob& job);

}  // namespace leiterbahn

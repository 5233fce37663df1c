// The line interval: the picture's classes resampled to square cells of a
// given side in mm (the distance between two laser lines, "Zeilenabstand"),
// so that a picture drawn at 1200 dpi is worked at, say, 0.08 mm between
// lines instead of its own 0.021 mm, and along X and Y alike.
//
//   TIntervalPicture coarse = ResampleToInterval(classes, 0.021167, 0.021167, 0.08);
//   // coarse.Classes: cells of 0.08 mm; coarse.CopperLost / CopperGained for --verify
//
// The rule. Cell j of the interval spans [j * interval, (j + 1) * interval)
// mm, along X and along Y; the picture's column x has its centre at
// (x + 0.5) * pitchX mm (rows alike), and a picture cell belongs to the one
// interval cell its centre falls in. An interval cell is copper when at
// least half of the picture cells belonging to it are copper: a tie is
// copper, so that a trace one picture cell wide between two free ones still
// burns at twice the pitch. An interval cell to which no picture column
// (row) belongs, where the interval is finer than the pitch, takes the
// column (row) under its own centre, the last one past the picture's edge.
// The interval cells cover the picture: ceil(width * pitchX / interval)
// columns, and rows alike.
//
// The differences count the picture's own cells whose class is not the
// class of the interval cell they belong to.
#pragma once

#include <cstdint>

#include "picture/classed_picture.h"

namespace leiterbahn {

struct TIntervalPicture {
  TClassedPicture Classes;         // cells of interval x interval mm, row 0 at the top
  std::int64_t CopperLost = 0;     // picture cells of copper whose interval cell is free
  std::int64_t CopperGained = 0;   // free picture cells whose interval cell is copper
};

// Throws std::invalid_argument for a pitch or interval that is not finite
// and above 0, or for more interval cells along a side than a picture may
// have; std::bad_alloc when the memory cannot be had.
TIntervalPicture ResampleToInterval(const TClassedPicture& classes, double pitchX, double pitchY, double intervalMm);

}  // namespace leiterbahn

// Gerber layers and Excellon drill files that the tests write themselves,
// and the check of drawn cells against the geometry a file defines: a cell
// away from the geometry's edges has exactly its centre's class, a cell
// within one cell of an edge may have either.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "picture/board_frame.h"
#include "picture/classed_picture.h"

namespace leiterbahn::testing_support {

// A whole RS-274X file: coordinates 3.6 absolute, in "MM" or "IN", the
// body's apertures and commands, and the end code.
inline std::string GerberText(const std::string& units, const std::string& body) {
  return "G04 written by a test*\n%FSLAX36Y36*%\n%MO" + units + "*%\n%LPD*%\n" + body + "M02*\n";
}

// A coordinate pair of the 3.6 format from millimetres or inches.
inline std::string At(double x, double y) {
  return "X" + std::to_string(std::llround(x * 1e6)) + "Y" + std::to_string(std::llround(y * 1e6));
}

// An Excellon file in millimetres with its tools and holes
// ("T1C0.800" and "T1\nX5.0Y5.0" lines).
inline std::string ExcellonText(const std::string& tools, const std::string& holes) {
  return "M48\nMETRIC,TZ\n" + tools + "%\nG90\nG05\n" + holes + "M30\n";
}

// Whether the board point (x, y) in mm lies in the copper.
using TCopperAt = std::function<bool(double xMm, double yMm)>;

// The cells where drawn differs from the geometry and no point within one
// cell of the centre has the drawn class: each is a fault.
inline std::int64_t CellsOffTheGeometry(const TClassedPicture& drawn, const TBoardFrame& frame,
                                        const TCopperAt& copper) {
  std::int64_t faults = 0;
  const double pitch = frame.PitchMm();
  for (std::int32_t row = 0; row < frame.Height; ++row)
    for (std::int32_t column = 0; column < frame.Width; ++column) {
      const bool isCopper = drawn.Row(row).At(column) == TPixelClass::Copper;
      const double x = frame.CentreXMm(column);
      const double y = frame.CentreYMm(row);
      if (copper(x, y) == isCopper) continue;
      bool edgeNear = false;
      for (int step = 1; step <= 4 && !edgeNear; ++step)
        for (int dy = -step; dy <= step && !edgeNear; ++dy)
          for (int dx = -step; dx <= step && !edgeNear; ++dx)
            edgeNear = copper(x + dx * pitch / step, y + dy * pitch / step) == isCopper;
      if (!edgeNear) ++faults;
    }
  return faults;
}

}  // namespace leiterbahn::testing_support

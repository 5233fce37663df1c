// TBoardFrame: the rectangle of a board that a picture drawn from its CAD
// files covers, in the board's own millimetres (X to the right, Y up, as
// the Gerber files give them), and its cells at a resolution. Every layer
// of a board drawn in one frame shares the picture's origin and size, so
// that a bottom layer mirrored about the frame's vertical middle lies over
// the top layer turned over about that line.
//
//   const TBoardFrame frame = FrameAround(layerExtent, kDefaultFrameMarginMm, 1200, "board-F_Cu.gbr");
//   frame.Width;                       // cells across
//   frame.CentreXMm(0);                // the board's X of column 0's centre
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "picture/bmp_reader.h"  // the picture caps

namespace leiterbahn {

// A board's file (a Gerber layer, an outline, a drill file) that cannot be
// used; the message is the user's text and names the file.
class EBoardFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A rectangle in the board's millimetres; empty while Left > Right.
struct TBoardRect {
  double LeftMm = 1;
  double BottomMm = 1;
  double RightMm = 0;
  double TopMm = 0;
  bool Empty() const { return LeftMm > RightMm || BottomMm > TopMm; }
};

// The smallest rectangle holding both.
TBoardRect Union(const TBoardRect& a, const TBoardRect& b);

// The margin around a layer's own extent when no outline gives the frame.
inline constexpr double kDefaultFrameMarginMm = 2.0;
// The resolution a Gerber layer is drawn at unless one is given.
inline constexpr std::int32_t kDefaultGerberDpi = 1200;

struct TBoardFrame {
  double LeftMm = 0;    // the board's X of the picture's left edge
  double BottomMm = 0;  // the board's Y of the picture's bottom edge
  std::int32_t Width = 0;   // cells across
  std::int32_t Height = 0;  // cells up; row 0 is the top row
  std::int32_t Dpi = 0;

  double PitchMm() const { return 25.4 / Dpi; }
  double WidthMm() const { return Width * PitchMm(); }
  double HeightMm() const { return Height * PitchMm(); }
  double TopMm() const { return BottomMm + HeightMm(); }
  double CentreXMm(std::int32_t column) const { return LeftMm + (column + 0.5) * PitchMm(); }
  double CentreYMm(std::int32_t row) const { return TopMm() - (row + 0.5) * PitchMm(); }
};

// The frame of rect grown by marginMm on every side, in whole cells at
// dpi from its lower left corner. Throws EBoardFileError naming the file
// when the frame is empty or larger than a picture may be (maxPixels, and
// kMaxBmpSide of bmp_reader.h).
TBoardFrame FrameAround(const TBoardRect& rect, double marginMm, std::int32_t dpi, const std::string& name,
                        std::int64_t maxPixels = kMaxBmpPixels);

// "Rahmen 104.99 x 104.99 mm ab X -2.25, Y -2.25 mm": the frame as the run names it.
std::string FrameText(const TBoardFrame& frame);

}  // namespace leiterbahn

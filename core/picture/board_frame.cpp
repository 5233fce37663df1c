/*
 * Finds the picture frame for a board's copper, in the board's millimetres. Union merges extents
 * while treating an empty rectangle as nothing. FrameAround grows an extent by a margin and rounds
 * it up to whole cells at a dpi. It refuses frames that are empty or larger than the picture caps.
 * FrameText gives the frame as text.
 */
#include "picture/board_frame.h"

#include <algorithm>
#include <cmath>

#include "io/number_text.h"
#include "io/user_texts.h"
#include "picture/bmp_reader.h"

namespace leiterbahn {

TBoardRect Union(const TBoardRect& a, const TBoardRect& b) {
  // Without these checks, the default rectangle (1, 1, 0, 0) would pull a real extent's bounds
  // towards 0 and 1.
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.LeftMm, b.LeftMm), std::min(a.BottomMm, b.BottomMm), std::max(a.RightMm, b.RightMm),
          std::max(a.TopMm, b.TopMm)};
}

namespace {

// Whole cells covering length at dpi; a length a hair over a whole number
// of cells (the rounding of the CAD's own units) takes no extra cell.
double CellsCovering(double lengthMm, std::int32_t dpi) { return std::ceil(lengthMm / 25.4 * dpi - 1e-6); }

}  // namespace

TBoardFrame FrameAround(const TBoardRect& rect, double marginMm, std::int32_t dpi, const std::string& name,
                        std::int64_t maxPixels) {
  if (rect.Empty()) throw EBoardFileError("Die Datei " + name + " enthält kein Kupfer");
  // A 100 mm copper width with a 2 mm margin is 104 / 25.4 * 1200 = 4913.39 cells, which is 4914
  // once ceil is applied.
  const double width = CellsCovering(rect.RightMm - rect.LeftMm + 2 * marginMm, dpi);
  const double height = CellsCovering(rect.TopMm - rect.BottomMm + 2 * marginMm, dpi);
  // Cells may exceed the int32 range, so only the number shown in the message is clamped.
  const auto shown = [](double cells) { return static_cast<std::int32_t>(std::min(cells, 2147483647.0)); };
  // The condition is written as a negation so that a NaN size, which fails every comparison, also
  // throws.
  if (!(width <= kMaxBmpSide && height <= kMaxBmpSide))
    throw EBoardFileError(name + " bei " + std::to_string(dpi) + " dpi: " +
                          PictureSideTooLongText(shown(width), shown(height), kMaxBmpSide));
  if (width * height > static_cast<double>(maxPixels))
    throw EBoardFileError(name + " bei " + std::to_string(dpi) + " dpi: " +
                          PictureTooLargeText(shown(width), shown(height), maxPixels));
  TBoardFrame frame;
  frame.LeftMm = rect.LeftMm - marginMm;
  frame.BottomMm = rect.BottomMm - marginMm;
  // A point-sized extent with zero margin gives 0 cells; the frame still gets at least one.
  frame.Width = std::max(1, static_cast<std::int32_t>(width));
  frame.Height = std::max(1, static_cast<std::int32_t>(height));
  frame.Dpi = dpi;
  return frame;
}

std::string FrameText(const TBoardFrame& frame) {
  return "Rahmen " + FormatFixed(frame.WidthMm(), 2, '.') + " x " + FormatFixed(frame.HeightMm(), 2, '.') +
         " mm ab X " + FormatFixed(frame.LeftMm, 2, '.') + ", Y " + FormatFixed(frame.BottomMm, 2, '.') + " mm";
}

}  // namespace leiterbahn

/*
 * Parses the "Bohrmarke:" setting and frees a disc of cells in a layer's classes around each drill
 * hole. ParseDrillMark turns the text into a TDrillMark: either the whole hole or a fixed
 * diameter. MarkHoles asks that mark for each hole's diameter, halves it into a radius, and hands
 * it to FreeDisc. FreeDisc clears the bit of each cell whose centre lies in the disc. A hole
 * counts only when its disc freed at least one cell of the frame.
 */
#include "picture/drill_marks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace leiterbahn {

namespace {

// A drill mark wider than this is no mark; 10 mm is far beyond any drill.
constexpr double kLargestMarkMm = 10;

// Clears bit column % 64 of word column / 64, setting the cell to Free; callers pass only columns
// already clamped to the frame.
void FreeCell(TClassedPicture& classes, std::int32_t column, std::int32_t row) {
  classes.RowWords(row)[static_cast<std::uint32_t>(column) / 64] &=
      ~(std::uint64_t{1} << (static_cast<std::uint32_t>(column) % 64));
}

// Frees the cells whose centre lies within radius of (x, y); whether any was freed.
bool FreeDisc(double xMm, double yMm, double radiusMm, const TBoardFrame& frame, TClassedPicture& classes) {
  const double pitch = frame.PitchMm();
  // The columns and rows whose centres can lie within the radius.
  const auto first = [&](double from) { return static_cast<std::int64_t>(std::floor(from / pitch - 0.5)); };
  // The search box is padded by one cell at its far end and clamped to the frame, so a hole partly
  // off the board still frees its cells inside. The exact distance test below decides; e.g. pitch
  // 0.1 and from 1.0 give floor(9.5) = 9.
  const std::int64_t columnFrom = std::max<std::int64_t>(0, first(xMm - radiusMm - frame.LeftMm));
  const std::int64_t columnTo = std::min<std::int64_t>(frame.Width - 1, first(xMm + radiusMm - frame.LeftMm) + 1);
  // Row 0 is at the top, so rows are measured down from TopMm and the disc's upper edge, y +
  // radius, gives the first row.
  const std::int64_t rowFrom = std::max<std::int64_t>(0, first(frame.TopMm() - yMm - radiusMm));
  const std::int64_t rowTo = std::min<std::int64_t>(frame.Height - 1, first(frame.TopMm() - yMm + radiusMm) + 1);
  bool freed = false;
  for (std::int64_t row = rowFrom; row <= rowTo; ++row)
    for (std::int64_t column = columnFrom; column <= columnTo; ++column) {
      const double dx = frame.CentreXMm(static_cast<std::int32_t>(column)) - xMm;
      const double dy = frame.CentreYMm(static_cast<std::int32_t>(row)) - yMm;
      // Comparing squares avoids a square root; a centre exactly on the circle is still freed.
      if (dx * dx + dy * dy > radiusMm * radiusMm) continue;
      FreeCell(classes, static_cast<std::int32_t>(column), static_cast<std::int32_t>(row));
      freed = true;
    }
  return freed;
}

}  // namespace

TDrillMark ParseDrillMark(const std::string& text, const std::string& name) {
  if (text == "voll") return {true, 0};
  std::string number = text;
  std::replace(number.begin(), number.end(), ',', '.');
  double diameter = -1;
  const char* end = number.data() + number.size();
  // from_chars skips no spaces and takes no leading '+', and the ptr check rejects trailing text
  // such as "0.4mm".
  const auto result = std::from_chars(number.data(), end, diameter);
  // !(diameter >= 0) also rejects a NaN that from_chars can parse.
  if (number.empty() || result.ec != std::errc() || result.ptr != end || !(diameter >= 0) ||
      diameter > kLargestMarkMm)
    throw EDrillMarkError(name + " \"" + text +
                          "\" ist nicht erlaubt; erlaubt ist ein Durchmesser von 0 bis 10 mm, etwa 0.4, oder voll "
                          "(das ganze Loch)");
  return {false, diameter};
}

std::int32_t MarkHoles(const std::vector<TDrillHole>& holes, const TBoardFrame& frame, const TDrillMark& mark,
                       TClassedPicture& classes) {
  std::int32_t marks = 0;
  for (const TDrillHole& hole : holes) {
    const double diameter = mark.DiameterOf(hole);
    // A diameter of 0 leaves the copper untouched and the hole uncounted.
    if (diameter > 0 && FreeDisc(hole.XMm, hole.YMm, diameter / 2, frame, classes)) ++marks;
  }
  return marks;
}

}  // namespace leiterbahn

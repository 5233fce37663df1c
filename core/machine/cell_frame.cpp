/*
 * Maps a straight move onto the frame's cells and keeps worked cells as bits. VisitMoveCells drops
 * frames without cells or with a pitch that is not positive. It sends a move whose Y changes by at
 * most kAlongX to VisitAlongX, which picks cells by their middles on the nearest row, and any
 * other move to VisitAcrossRows, which clips the move to each row's band. Visited spans are
 * inclusive and inside the frame, so they fit TCellBits::SetSpan, and FirstDifference compares two
 * such bit sets row by row.
 */
#include "machine/cell_frame.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace leiterbahn {

namespace {

// Moves along X within this much of a row's Y: the texts carry 0.01 mm.
constexpr double kAlongX = 1e-9;

// The nearest row of y, or -1 outside the frame.
std::int32_t RowOf(const TCellFrame& frame, double y) {
  // With Y0 19.5 and PitchY 0.5, y 20.2 gives 1.4, which rounds to row 1.
  const double row = std::round((y - frame.Y0) / frame.PitchY);
  // The negated test also turns away a NaN row.
  if (!(row >= 0 && row < frame.Rows)) return -1;
  return static_cast<std::int32_t>(row);
}

void VisitAlongX(const TCellFrame& frame, double y, double x1, double x2, const TCellSpanVisitor& visit) {
  const std::int32_t row = RowOf(frame, y);
  if (row < 0) return;
  const double left = std::min(x1, x2);
  const double right = std::max(x1, x2);
  // Cell i's middle is X0 + (i + 0.5) * PitchX.
  const double first = std::max(0.0, std::ceil((left - frame.X0) / frame.PitchX - 0.5));
  const double last = std::min(frame.Columns - 1.0, std::floor((right - frame.X0) / frame.PitchX - 0.5));
  // A move lying between two middles, or wholly outside the frame, leaves first above last.
  if (first > last) return;
  visit(row, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
}

// Any other move: row by row, the cells of the part of the move that lies
// within the row's band (half a pitch either side of its Y).
void VisitAcrossRows(const TCellFrame& frame, const TReplayPosition& from, const TReplayPosition& to,
                     const TCellSpanVisitor& visit) {
  // The Y range is clipped to the outer band edges of rows 0 and Rows - 1.
  const double bottom = std::max(std::min(from.Y, to.Y), frame.Y0 - frame.PitchY / 2);
  const double top = std::min(std::max(from.Y, to.Y), frame.Y0 + (frame.Rows - 0.5) * frame.PitchY);
  // The negated test also catches NaN and a move entirely below or above all bands.
  if (!(bottom <= top)) return;
  // The Y difference here exceeds kAlongX, so the division is by a non-zero value.
  const double slope = (to.X - from.X) / (to.Y - from.Y);  // mm of X per mm of Y
  auto xAt = [&](double y) { return from.X + (y - from.Y) * slope; };
  const auto firstRow = static_cast<std::int32_t>(std::clamp(std::round((bottom - frame.Y0) / frame.PitchY), 0.0, frame.Rows - 1.0));
  const auto lastRow = static_cast<std::int32_t>(std::clamp(std::round((top - frame.Y0) / frame.PitchY), 0.0, frame.Rows - 1.0));
  for (std::int32_t row = firstRow; row <= lastRow; ++row) {
    const double bandLow = std::max(bottom, frame.Y0 + (row - 0.5) * frame.PitchY);
    const double bandHigh = std::min(top, frame.Y0 + (row + 0.5) * frame.PitchY);
    if (bandLow > bandHigh) continue;
    const double x1 = xAt(bandLow), x2 = xAt(bandHigh);
    // Here columns come from the cells' extents rather than their middles, so any cell the clipped
    // part touches counts.
    const double first = std::max(0.0, std::floor((std::min(x1, x2) - frame.X0) / frame.PitchX));
    const double last = std::min(frame.Columns - 1.0, std::floor((std::max(x1, x2) - frame.X0) / frame.PitchX));
    if (first <= last) visit(row, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last));
  }
}

}  // namespace

void VisitMoveCells(const TCellFrame& frame, const TReplayPosition& from, const TReplayPosition& to,
                    const TCellSpanVisitor& visit) {
  // Negated pitch tests also refuse NaN.
  if (frame.Columns <= 0 || frame.Rows <= 0 || !(frame.PitchX > 0) || !(frame.PitchY > 0)) return;
  if (std::fabs(to.Y - from.Y) <= kAlongX) {
    VisitAlongX(frame, from.Y, from.X, to.X, visit);
    return;
  }
  VisitAcrossRows(frame, from, to, visit);
}

// Negative sizes become 0, and each row is rounded up to whole words: 3 columns take 1 word, 65
// take 2.
TCellBits::TCellBits(std::int32_t columns, std::int32_t rows)
    : columns_(std::max(columns, 0)),
      rows_(std::max(rows, 0)),
      wordsPerRow_((static_cast<std::size_t>(columns_) + 63) / 64),
      words_(wordsPerRow_ * static_cast<std::size_t>(rows_)) {}

void TCellBits::SetSpan(std::int32_t row, std::int32_t first, std::int32_t last) {
  std::uint64_t* words = words_.data() + Index(row);
  const auto f = static_cast<std::size_t>(first);
  const auto l = static_cast<std::size_t>(last);
  const std::size_t firstWord = f / 64, lastWord = l / 64;
  // head keeps the bits from f % 64 upward, and tail keeps the bits up to l % 64: l = 2 shifts by
  // 61, leaving the low three bits.
  const std::uint64_t head = ~std::uint64_t{0} << (f % 64);
  const std::uint64_t tail = ~std::uint64_t{0} >> (63 - l % 64);
  if (firstWord == lastWord) {
    words[firstWord] |= head & tail;
    return;
  }
  words[firstWord] |= head;
  for (std::size_t w = firstWord + 1; w < lastWord; ++w) words[w] = ~std::uint64_t{0};
  words[lastWord] |= tail;
}

void TCellBits::ClearRow(std::int32_t row) {
  std::fill_n(words_.begin() + static_cast<std::ptrdiff_t>(Index(row)), wordsPerRow_, std::uint64_t{0});
}

std::int32_t TCellBits::FirstDifference(const TCellBits& other, std::int32_t row, std::int32_t otherRow,
                                        std::int32_t from) const {
  const std::uint64_t* a = words_.data() + Index(row);
  const std::uint64_t* b = other.words_.data() + other.Index(otherRow);
  auto f = static_cast<std::size_t>(from);
  for (std::size_t w = f / 64; w < wordsPerRow_; ++w) {
    std::uint64_t difference = a[w] ^ b[w];
    // Only the first word loses the columns before from.
    if (w == f / 64) difference &= ~std::uint64_t{0} << (f % 64);
    if (difference != 0) {
      const auto column = static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(difference)));
      // Capping at columns_ keeps a difference in the padding bits past the last column from
      // reading as a column.
      return std::min(column, columns_);
    }
  }
  return columns_;
}

}  // namespace leiterbahn

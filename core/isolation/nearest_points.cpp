/*
 * Hands out points one at a time, each the one nearest a given place, from a grid of squares. The
 * constructor builds the grid from all points. TakeNearest searches widening rings of squares
 * around the place, marks the point it finds as taken, and builds the grid again from the points
 * left once fewer than half of those at the last build remain. Nearer settles ties, so the result
 * does not depend on the order in which points sit in the grid.
 */
#include "isolation/nearest_points.h"

#include <algorithm>
#include <cmath>

namespace leiterbahn {

namespace {

double SquaredDistance(TPicturePoint a, TPicturePoint b) {
  return (a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y);
}

// Compares squared distances; at the same distance the smaller Y wins, then the smaller X.
bool Nearer(TPicturePoint a, TPicturePoint b, TPicturePoint from) {
  const double toA = SquaredDistance(a, from), toB = SquaredDistance(b, from);
  if (toA != toB) return toA < toB;
  return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
}

}  // namespace

TNearestPoints::TNearestPoints(std::vector<TPicturePoint> points)
    : points_(std::move(points)), taken_(points_.size(), false), left_(points_.size()) {
  MakeGrid();
}

void TNearestPoints::MakeGrid() {
  leftAtGrid_ = left_;
  // With no points left the old grid stays as it is, and TakeNearest must not be called then.
  if (left_ == 0) return;
  TPicturePoint low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
  for (std::size_t i = 0; i < points_.size(); ++i)
    if (!taken_[i]) {
      low = {std::min(low.X, points_[i].X), std::min(low.Y, points_[i].Y)};
      high = {std::max(high.X, points_[i].X), std::max(high.Y, points_[i].Y)};
    }
  const double width = high.X - low.X, height = high.Y - low.Y;
  const auto count = static_cast<double>(left_);
  // The square root of area over count aims at about one point a square; 100 points over 10 by 10
  // mm give a side of 1 and 11 by 11 squares. Points on one line have no area, so the longer side
  // over the count is used instead; 1e-6 keeps the side above 0 when all points coincide.
  side_ = std::max({std::sqrt(width * height / count), std::max(width, height) / count, 1e-6});
  origin_ = low;
  // The +1 gives points on the far edge a square; squareOfPoint clamps any that still fall one
  // past the last column or row.
  columns_ = static_cast<std::int64_t>(width / side_) + 1;
  rows_ = static_cast<std::int64_t>(height / side_) + 1;
  const auto squareOfPoint = [&](std::size_t i) {
    return SquareOf(std::min(columns_ - 1, static_cast<std::int64_t>((points_[i].X - origin_.X) / side_)),
                    std::min(rows_ - 1, static_cast<std::int64_t>((points_[i].Y - origin_.Y) / side_)));
  };
  // A counting sort: each square's count goes in slot q + 1, and the running sums turn the counts
  // into each square's first slot in inSquares_.
  squareStarts_.assign(static_cast<std::size_t>(columns_ * rows_) + 1, 0);
  for (std::size_t i = 0; i < points_.size(); ++i)
    if (!taken_[i]) ++squareStarts_[squareOfPoint(i) + 1];
  for (std::size_t q = 1; q < squareStarts_.size(); ++q) squareStarts_[q] += squareStarts_[q - 1];
  inSquares_.resize(left_);
  std::vector<std::size_t> filled(squareStarts_.begin(), squareStarts_.end() - 1);
  for (std::size_t i = 0; i < points_.size(); ++i)
    if (!taken_[i]) inSquares_[filled[squareOfPoint(i)]++] = i;
}

// Searches rings of squares around the square nearest from (ring r: the
// squares r columns or r rows away), until the squares of the next ring
// lie further from it than the nearest point found.
std::size_t TNearestPoints::TakeNearest(TPicturePoint from) {
  const auto clampedSquare = [](double at, double origin, double side, std::int64_t count) {
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((at - origin) / side)), 0, count - 1);
  };
  // A place outside the grid starts from the edge square nearest it.
  const std::int64_t column = clampedSquare(from.X, origin_.X, side_, columns_);
  const std::int64_t row = clampedSquare(from.Y, origin_.Y, side_, rows_);
  // How far from lies from the squares of column c (or row r) along X (Y); 0 inside.
  const auto gapTo = [&](double at, double origin, std::int64_t square) {
    const double low = origin + static_cast<double>(square) * side_;
    return std::max({0.0, low - at, at - (low + side_)});
  };
  const auto gapToColumn = [&](std::int64_t c) { return gapTo(from.X, origin_.X, c); };
  const auto gapToRow = [&](std::int64_t r) { return gapTo(from.Y, origin_.Y, r); };
  std::size_t best = points_.size();
  const auto look = [&](std::int64_t c, std::int64_t r) {
    const std::size_t square = SquareOf(c, r);
    for (std::size_t k = squareStarts_[square]; k < squareStarts_[square + 1]; ++k) {
      const std::size_t i = inSquares_[k];
      if (!taken_[i] && (best == points_.size() || Nearer(points_[i], points_[best], from))) best = i;
    }
  };
  // This many rings reach the grid's farthest edge from the start square, so the search sees every
  // square unless it stops early.
  const std::int64_t rings = std::max({column, columns_ - 1 - column, row, rows_ - 1 - row});
  for (std::int64_t r = 0; r <= rings; ++r) {
    if (best != points_.size()) {
      const double alongX = std::min(gapToColumn(column - r), gapToColumn(column + r));
      const double alongY = std::min(gapToRow(row - r), gapToRow(row + r));
      // A lower bound for ring r: its squares lie r columns away (at least alongX off in X) or r
      // rows away (at least alongY off in Y). The test is strict, so a ring that may hold a point
      // as near as the best is still searched for the tie rule.
      const double nearestOfRing = std::min(alongX * alongX + gapToRow(row) * gapToRow(row),
                                            gapToColumn(column) * gapToColumn(column) + alongY * alongY);
      if (nearestOfRing > SquaredDistance(points_[best], from)) break;
    }
    const std::int64_t firstColumn = std::max<std::int64_t>(0, column - r);
    const std::int64_t lastColumn = std::min(columns_ - 1, column + r);
    // The top and bottom rows of the ring over its full width; at r 0 they are the same row,
    // searched once.
    for (const std::int64_t q : {row - r, row + r}) {
      if (q >= 0 && q < rows_)
        for (std::int64_t c = firstColumn; c <= lastColumn; ++c) look(c, q);
      if (r == 0) break;
    }
    // The left and right columns without the corners, which the rows above already covered.
    const std::int64_t firstRow = std::max<std::int64_t>(0, row - r + 1);
    const std::int64_t lastRow = std::min(rows_ - 1, row + r - 1);
    for (const std::int64_t c : {column - r, column + r}) {
      if (r == 0 || c < 0 || c >= columns_) continue;
      for (std::int64_t q = firstRow; q <= lastRow; ++q) look(c, q);
    }
  }
  taken_[best] = true;
  // After a build with 100 points, the grid is built again when 49 are left, since 49 * 2 < 100.
  if (--left_ * 2 < leftAtGrid_) MakeGrid();
  return best;
}

}  // namespace leiterbahn

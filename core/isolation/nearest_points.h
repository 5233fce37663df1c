// TNearestPoints: points taken out one at a time, each time the one nearest
// a given place, for working rings nearest-next without comparing every
// ring left with every other. The points sit in a grid of about one point
// a square, searched in widening rings of squares around the place until
// no square further out can hold a nearer point; the grid is made again
// once half its points are gone, so that searches do not wade through
// empty squares.
//
//   TNearestPoints points({{1, 1}, {5, 2}, {3, 3}});
//   std::size_t first = points.TakeNearest({0, 0});   // 0, then 2, then 1
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "isolation/copper_regions.h"

namespace leiterbahn {

class TNearestPoints {
 public:
  explicit TNearestPoints(std::vector<TPicturePoint> points);

  bool Empty() const { return left_ == 0; }
  // The index of the point left that lies nearest from (of two as near,
  // the topmost, then the leftmost), which is taken out. Not when Empty().
  std::size_t TakeNearest(TPicturePoint from);

 private:
  void MakeGrid();
  std::size_t SquareOf(std::int64_t column, std::int64_t row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column);
  }

  std::vector<TPicturePoint> points_;
  std::vector<bool> taken_;
  std::size_t left_ = 0;
  std::size_t leftAtGrid_ = 0;  // points left when the grid was made
  TPicturePoint origin_;        // the grid's top left corner
  double side_ = 1;             // of a square, mm
  std::int64_t columns_ = 1, rows_ = 1;
  std::vector<std::size_t> squareStarts_;  // points of square q: inSquares_[squareStarts_[q] ... squareStarts_[q + 1] - 1]
  std::vector<std::size_t> inSquares_;
};

}  // namespace leiterbahn

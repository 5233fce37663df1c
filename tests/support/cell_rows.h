// Pictures of classes written as rows of text, '#' copper and anything else
// free, for the tests of what reads a picture's classes cell by cell (the
// band plan, the line interval, the rasters), and random rows of runs of
// both classes.
//
//   TClassedPicture classes = ClassesOf({"#..", ".##"});
//   EXPECT_EQ(RowsOf(classes), (TRows{"#..", ".##"}));
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "picture/classed_picture.h"

namespace leiterbahn::testing_support {

using TRows = std::vector<std::string>;

// The picture itself: '#' black, anything else white.
inline TBitmap24 PictureOf(const TRows& rows) {
  const auto height = static_cast<std::int32_t>(rows.size());
  const auto width = static_cast<std::int32_t>(rows.empty() ? 0 : rows[0].size());
  TBitmap24 picture(width, height);
  picture.Fill(TPixel::White());
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') picture.SetPixel(x, y, TPixel::Black());
  return picture;
}

inline TClassedPicture ClassesOf(const TRows& rows) { return TClassedPicture::Of(PictureOf(rows), TPixelClassifier(128)); }

inline TRows RowsOf(const TClassedPicture& classes) {
  TRows rows;
  for (std::int32_t y = 0; y < classes.Height(); ++y) {
    std::string row;
    for (std::int32_t x = 0; x < classes.Width(); ++x) row += classes.Row(y).At(x) == TPixelClass::Copper ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Runs of copper and free cells of 1 to maxRun cells, row by row.
inline TRows RandomRuns(std::int32_t width, std::int32_t height, std::int32_t maxRun, unsigned seed) {
  std::mt19937 random(seed);
  TRows rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
  for (auto& row : rows) {
    bool copper = random() % 2 == 0;
    for (std::int32_t x = 0; x < width; copper = !copper) {
      const std::int32_t end = std::min(width, x + 1 + static_cast<std::int32_t>(random() % maxRun));
      for (; x < end; ++x)
        if (copper) row[static_cast<std::size_t>(x)] = '#';
    }
  }
  return rows;
}

// Cells as a test marks them, [row][column] of the picture.
using TGrid = std::vector<std::vector<bool>>;

// "row 3, column 2: expected worked, not worked" for the first difference, or "".
inline std::string FirstDifference(const TGrid& expected, const TGrid& worked) {
  for (std::size_t r = 0; r < expected.size(); ++r)
    for (std::size_t c = 0; c < expected[r].size(); ++c)
      if (expected[r][c] != worked[r][c])
        return "row " + std::to_string(r) + ", column " + std::to_string(c) +
               (expected[r][c] ? ": expected worked, not worked" : ": expected free, worked");
  return "";
}

}  // namespace leiterbahn::testing_support

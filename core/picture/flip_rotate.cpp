/*
 * Makes flipped and quarter-turned copies of 24-bit pictures, and flips or half-turns a picture in
 * place, three bytes per pixel. Quarter turns go through TurnQuarter, which walks the source in 64
 * x 64 tiles and asks a per-turn lambda where each pixel lands. Flips and the half turn work row
 * by row, copying, reversing or swapping whole rows. Rotate90 checks the angle and picks one of
 * RotateBy0 to RotateBy270.
 */
#include "picture/flip_rotate.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace leiterbahn {

namespace {

constexpr int kPixel = TBitmap24::BytesPerPixel;
// Quarter turns read rows and write columns; walking the picture in square
// tiles keeps both sides of the copy in the cache.
constexpr std::int32_t kTile = 64;

void CopyPixel(std::uint8_t* to, const std::uint8_t* from) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

// Copies every source pixel (x, y) to the result at target(x, y), tile by tile.
template <typename Target>
TBitmap24 TurnQuarter(const TBitmap24& picture, Target target) {
  const std::int32_t w = picture.Width();
  const std::int32_t h = picture.Height();
  // The result swaps the sides: h columns by w rows.
  TBitmap24 result(h, w);
  for (std::int32_t tileY = 0; tileY < h; tileY += kTile) {
    const std::int32_t endY = std::min(h, tileY + kTile);
    for (std::int32_t tileX = 0; tileX < w; tileX += kTile) {
      const std::int32_t endX = std::min(w, tileX + kTile);
      for (std::int32_t y = tileY; y < endY; ++y) {
        const std::uint8_t* from = picture.Row(y) + static_cast<std::size_t>(tileX) * kPixel;
        for (std::int32_t x = tileX; x < endX; ++x, from += kPixel) {
          const auto [toX, toY] = target(x, y);
          CopyPixel(result.Row(toY) + static_cast<std::size_t>(toX) * kPixel, from);
        }
      }
    }
  }
  return result;
}

void ReverseRow(std::uint8_t* to, const std::uint8_t* from, std::int32_t width) {
  // Starts one pixel past the row's end and steps back before each copy.
  const std::uint8_t* source = from + static_cast<std::size_t>(width) * kPixel;
  for (std::int32_t x = 0; x < width; ++x) {
    source -= kPixel;
    CopyPixel(to + static_cast<std::size_t>(x) * kPixel, source);
  }
}

void SwapPixels(std::uint8_t* a, std::uint8_t* b) {
  std::swap(a[0], b[0]);
  std::swap(a[1], b[1]);
  std::swap(a[2], b[2]);
}

// Pixel x of row a trades places with pixel width - 1 - x of row b.
void SwapMirrored(std::uint8_t* a, std::uint8_t* b, std::int32_t width) {
  // Starts one pixel past the end of b, so a walks forward while mirrored walks back.
  std::uint8_t* mirrored = b + static_cast<std::size_t>(width) * kPixel;
  for (std::int32_t x = 0; x < width; ++x, a += kPixel) {
    mirrored -= kPixel;
    SwapPixels(a, mirrored);
  }
}

void ReverseRowInPlace(std::uint8_t* row, std::int32_t width) {
  // Only width / 2 pairs are swapped; an odd middle pixel is already in place.
  for (std::int32_t x = 0; x < width / 2; ++x)
    SwapPixels(row + static_cast<std::size_t>(x) * kPixel, row + static_cast<std::size_t>(width - 1 - x) * kPixel);
}

}  // namespace

void FlipReverseInPlace(bool Flip, bool Reverse, TBitmap24& picture) {
  if (picture.Empty()) return;
  const std::int32_t w = picture.Width();
  const std::int32_t h = picture.Height();
  if (!Flip) {
    if (Reverse)
      for (std::int32_t y = 0; y < h; ++y) ReverseRowInPlace(picture.Row(y), w);
    return;
  }
  // Rows trade places in pairs from the outside in; an odd middle row stays.
  for (std::int32_t y = 0; y < h / 2; ++y) {
    std::uint8_t* top = picture.Row(y);
    std::uint8_t* bottom = picture.Row(h - 1 - y);
    if (Reverse) {
      // One pass trades top's pixel x with bottom's pixel w - 1 - x, doing both rows' flip and
      // reversal together.
      SwapMirrored(top, bottom, w);
    } else {
      std::swap_ranges(top, top + picture.RowBytes(), bottom);
    }
  }
  // With h = 5 the pairs are rows (0, 4) and (1, 3); row 2 stays put but still needs mirroring.
  if (Reverse && h % 2 == 1) ReverseRowInPlace(picture.Row(h / 2), w);
}

void RotateBy180InPlace(TBitmap24& picture) { FlipReverseInPlace(true, true, picture); }

TBitmap24 FlipReverse(bool Flip, bool Reverse, const TBitmap24& picture) {
  const std::int32_t h = picture.Height();
  TBitmap24 result(picture.Width(), h);
  if (result.Empty()) return result;
  for (std::int32_t y = 0; y < h; ++y) {
    // Flip only changes which row is written; Reverse changes how it is written.
    std::uint8_t* to = result.Row(Flip ? h - 1 - y : y);
    if (Reverse) {
      ReverseRow(to, picture.Row(y), picture.Width());
    } else {
      std::memcpy(to, picture.Row(y), picture.RowBytes());
    }
  }
  return result;
}

TBitmap24 RotateBy0(const TBitmap24& picture) { return picture; }

TBitmap24 RotateBy90(const TBitmap24& picture) {
  const std::int32_t w = picture.Width();
  // With w = 3, the top-left pixel (0, 0) lands at (0, 2), the bottom-left corner, which makes
  // this an anticlockwise turn.
  return TurnQuarter(picture, [w](std::int32_t x, std::int32_t y) { return std::pair{y, w - 1 - x}; });
}

TBitmap24 RotateBy180(const TBitmap24& picture) { return FlipReverse(true, true, picture); }

TBitmap24 RotateBy270(const TBitmap24& picture) {
  const std::int32_t h = picture.Height();
  // With h = 2, the top-left pixel (0, 0) lands at (1, 0), the top-right corner, which makes this
  // a clockwise turn.
  return TurnQuarter(picture, [h](std::int32_t x, std::int32_t y) { return std::pair{h - 1 - y, x}; });
}

TBitmap24 Rotate90(int Angle, const TBitmap24& picture) {
  // Angles of 360 or more wrap: 450 gives (450 / 90) % 4 = 1, a quarter turn.
  if (Angle < 0 || Angle % 90 != 0) throw EBitmapError("Rotate90:  Angle not positive multiple of 90 degrees");
  switch ((Angle / 90) % 4) {
    case 1: return RotateBy90(picture);
    case 2: return RotateBy180(picture);
    case 3: return RotateBy270(picture);
    default: return RotateBy0(picture);
  }
}

}  // namespace leiterbahn

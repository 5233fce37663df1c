/*
 * Paints a made-up circuit board into a 24-bit picture: a white fill, then dark copper in the
 * fixed order ground frame, IC pad rows, round single pads, traces. TPainter turns millimetres
 * into pixels with dpi / 25.4 and builds every shape from clipped, half-open rectangles: a disc is
 * a stack of one-row rectangles, a trace two rectangles with a disc at each end. One mt19937,
 * seeded by the caller, makes every random choice in that order, so the same arguments replay the
 * same draws. Pad centres are gathered in a vector that the traces then join.
 */
#include "pcb_drawing.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace leiterbahn::demo {

namespace {

const TPixel kCopper = TPixel::FromRgb(20, 20, 20);

class TPainter {
 public:
  TPainter(TBitmap24& picture, double pixelsPerMm) : picture_(picture), pixelsPerMm_(pixelsPerMm) {}

  // Rounds to the nearest pixel: at 600 dpi a millimetre is 23.62 pixels, so Px(1.5) is
  // lround(35.43) = 35.
  std::int32_t Px(double mm) const { return static_cast<std::int32_t>(std::lround(mm * pixelsPerMm_)); }

  // Fills the half-open box [left, right) × [top, bottom) after clipping it to the picture, so a
  // box partly or wholly outside draws only what lies inside, or nothing.
  void Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, picture_.Width());
    bottom = std::min(bottom, picture_.Height());
    for (std::int32_t y = top; y < bottom; ++y) {
      std::uint8_t* p = picture_.Row(y) + static_cast<std::size_t>(left) * 3;
      for (std::int32_t x = left; x < right; ++x, p += 3) {
        p[0] = kCopper.Blue;
        p[1] = kCopper.Green;
        p[2] = kCopper.Red;
      }
    }
  }

  // Each row dy gets the half-width floor(sqrt(radius² − dy²)): for radius 2 the rows are 1, 3, 5,
  // 3 and 1 pixels wide, and radius 0 gives one pixel.
  void Disc(std::int32_t cx, std::int32_t cy, std::int32_t radius) {
    for (std::int32_t dy = -radius; dy <= radius; ++dy) {
      const auto half = static_cast<std::int32_t>(std::sqrt(double(radius) * radius - double(dy) * dy));
      Rect(cx - half, cy + dy, cx + half + 1, cy + dy + 1);
    }
  }

  // A trace from a to b, first along X, then along Y, with round ends.
  void Trace(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t width) {
    // Both legs are 2 * half + 1 pixels thick, so an even width comes out one pixel wider and a
    // width of 1 draws a one-pixel line.
    const std::int32_t half = width / 2;
    Rect(std::min(ax, bx) - half, ay - half, std::max(ax, bx) + half + 1, ay + half + 1);
    Rect(bx - half, std::min(ay, by) - half, bx + half + 1, std::max(ay, by) + half + 1);
    Disc(ax, ay, half);
    Disc(bx, by, half);
  }

 private:
  TBitmap24& picture_;
  double pixelsPerMm_;
};

struct TPad {
  std::int32_t x, y;
};

}  // namespace

TBitmap24 DrawPcbBoard(std::int32_t width, std::int32_t height, std::int32_t dpi, std::uint32_t seed) {
  TBitmap24 board(width, height);
  board.Fill(TPixel::White());
  TPainter paint(board, dpi / 25.4);
  std::mt19937 random(seed);
  auto uniform = [&](std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, std::max(low, high))(random);
  };

  // Ground frame along the edge.
  const std::int32_t frame = paint.Px(1.5);
  const std::int32_t margin = paint.Px(2.0);
  paint.Rect(margin, margin, width - margin, margin + frame);
  paint.Rect(margin, height - margin - frame, width - margin, height - margin);
  paint.Rect(margin, margin, margin + frame, height - margin);
  paint.Rect(width - margin - frame, margin, width - margin, height - margin);

  // IC footprints: two rows of rectangular pads at 2.54 mm pitch.
  std::vector<TPad> pads;
  // Whole millimetres per side by integer division: for 945 × 709 pixels at 600 dpi Px(1.0) is 24,
  // giving 39 × 29 = 1131 mm², so one chip and 18 single pads.
  const double areaMm2 = (width / paint.Px(1.0)) * double(height / std::max(paint.Px(1.0), 1));
  const int chips = std::max(1, static_cast<int>(areaMm2 / 1800));
  const std::int32_t pitch = paint.Px(2.54);
  const std::int32_t inner = margin + frame + paint.Px(4);
  for (int c = 0; c < chips; ++c) {
    const int pins = 4 * uniform(1, 5);
    const std::int32_t x0 = uniform(inner, width - inner - pitch * (pins / 2 + 1));
    const std::int32_t y0 = uniform(inner, height - inner - paint.Px(10));
    for (int i = 0; i < pins / 2; ++i) {
      for (std::int32_t y : {y0, y0 + paint.Px(7.62)}) {
        const std::int32_t x = x0 + i * pitch;
        paint.Rect(x - paint.Px(0.6), y - paint.Px(0.9), x + paint.Px(0.6), y + paint.Px(0.9));
        pads.push_back({x, y});
      }
    }
  }
  // Round pads of single parts.
  const int singles = std::max(4, static_cast<int>(areaMm2 / 60));
  for (int i = 0; i < singles; ++i) {
    const TPad pad{uniform(inner, width - inner), uniform(inner, height - inner)};
    paint.Disc(pad.x, pad.y, paint.Px(0.8));
    pads.push_back(pad);
  }
  // Traces between random pairs of pads.
  const std::int32_t traceWidth = std::max(1, paint.Px(0.3));
  // Each even-indexed pad starts a trace to a randomly drawn pad, which may be itself; with an odd
  // count the last pad starts none.
  for (std::size_t i = 0; i + 1 < pads.size(); i += 2) {
    const TPad& a = pads[i];
    const TPad& b = pads[static_cast<std::size_t>(uniform(0, static_cast<std::int32_t>(pads.size()) - 1))];
    paint.Trace(a.x, a.y, b.x, b.y, traceWidth);
  }
  return board;
}

}  // namespace leiterbahn::demo

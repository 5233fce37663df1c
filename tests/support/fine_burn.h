// An independent check of a burn, drawn without the proof's code
// (isolation/isolation_proof.h): the working moves' stripes on cells a
// quarter of the picture's, the copper regions' fine cells that a stripe
// covers, and the pieces of fine cells left standing with the regions each
// holds.
//
//   const TFineBurn burn = BurnOnFineGrid(regions, stripes, 0.1, {0.05, 0.05});
//   EXPECT_EQ(burn.BurnedCopper, 0);
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "isolation/copper_regions.h"
#include "isolation/isolation_proof.h"

namespace leiterbahn::testing_support {

using TRegionPair = std::pair<std::int32_t, std::int32_t>;

inline TRegionPair Ordered(std::int32_t a, std::int32_t b) { return {std::min(a, b), std::max(a, b)}; }

// The burn drawn independently of the proof, on cells a quarter of the
// picture's: a fine cell is burned where its centre lies within beam / 2 of
// a move. Reports the fine cells burned inside copper cells, and the copper
// regions that the fine cells left standing (joined at edges and corners)
// hold together.
struct TFineBurn {
  std::int64_t BurnedCopper = 0;
  std::set<TRegionPair> Joined;
  std::int32_t CopperPieces = 0;  // pieces of fine cells left standing that hold copper
};

inline double DistanceToSegment(TPicturePoint p, const TStripe& s) {
  const double dx = s.To.X - s.From.X, dy = s.To.Y - s.From.Y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared > 0 ? ((p.X - s.From.X) * dx + (p.Y - s.From.Y) * dy) / lengthSquared : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.X - (s.From.X + t * dx), p.Y - (s.From.Y + t * dy));
}

inline TFineBurn BurnOnFineGrid(const TCopperRegions& regions, const std::vector<TStripe>& stripes, double beam,
                         TPitches pitches) {
  constexpr int kFine = 4;
  const std::int32_t width = regions.Width() * kFine, height = regions.Height() * kFine;
  const double fx = pitches.X / kFine, fy = pitches.Y / kFine;
  std::vector<char> burned(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (const TStripe& s : stripes) {
    const auto x0 = std::max(0, static_cast<int>((std::min(s.From.X, s.To.X) - beam) / fx));
    const auto x1 = std::min(width - 1, static_cast<int>((std::max(s.From.X, s.To.X) + beam) / fx));
    const auto y0 = std::max(0, static_cast<int>((std::min(s.From.Y, s.To.Y) - beam) / fy));
    const auto y1 = std::min(height - 1, static_cast<int>((std::max(s.From.Y, s.To.Y) + beam) / fy));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (DistanceToSegment({(x + 0.5) * fx, (y + 0.5) * fy}, s) <= beam / 2)
          burned[static_cast<std::size_t>(y) * width + x] = 1;
  }
  TFineBurn result;
  const auto regionOf = [&](int x, int y) { return regions.RegionAt(x / kFine, y / kFine); };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (burned[static_cast<std::size_t>(y) * width + x] && regionOf(x, y) >= 0) ++result.BurnedCopper;
  std::vector<char> seen(burned.size(), 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t start = static_cast<std::size_t>(y) * width + x;
      if (burned[start] || seen[start]) continue;
      std::set<std::int32_t> held;
      std::vector<std::pair<int, int>> stack{{x, y}};
      seen[start] = 1;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        if (regionOf(cx, cy) >= 0) held.insert(regionOf(cx, cy));
        for (int ny = cy - 1; ny <= cy + 1; ++ny)
          for (int nx = cx - 1; nx <= cx + 1; ++nx) {
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const std::size_t at = static_cast<std::size_t>(ny) * width + nx;
            if (burned[at] || seen[at]) continue;
            seen[at] = 1;
            stack.emplace_back(nx, ny);
          }
      }
      if (!held.empty()) ++result.CopperPieces;
      for (auto a = held.begin(); a != held.end(); ++a)
        for (auto b = std::next(a); b != held.end(); ++b) result.Joined.insert(Ordered(*a, *b));
    }
  return result;
}

}  // namespace leiterbahn::testing_support

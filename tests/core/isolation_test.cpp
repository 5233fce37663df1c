#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "isolation/copper_regions.h"
#include "isolation/isolation_proof.h"
#include "isolation/isolation_rings.h"
#include "isolation/narrow_gaps.h"
#include "pcb_drawing.h"
#include "picture/flip_rotate.h"

namespace leiterbahn {
namespace {

struct TRect {
  std::int32_t X, Y, Width, Height;  // cells
};

TBitmap24 PictureOf(std::int32_t width, std::int32_t height, const std::vector<TRect>& copper) {
  TBitmap24 picture(width, height);
  picture.Fill(TPixel::White());
  for (const TRect& rect : copper)
    for (std::int32_t y = rect.Y; y < rect.Y + rect.Height; ++y)
      for (std::int32_t x = rect.X; x < rect.X + rect.Width; ++x) picture.SetPixel(x, y, TPixel::FromRgb(0, 0, 0));
  return picture;
}

TClassedPicture Classed(const TBitmap24& picture) { return TClassedPicture::Of(picture, TPixelClassifier(128)); }

using TRegionPair = std::pair<std::int32_t, std::int32_t>;

TRegionPair Ordered(std::int32_t a, std::int32_t b) { return {std::min(a, b), std::max(a, b)}; }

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

double DistanceToSegment(TPicturePoint p, const TStripe& s) {
  const double dx = s.To.X - s.From.X, dy = s.To.Y - s.From.Y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = lengthSquared > 0 ? ((p.X - s.From.X) * dx + (p.Y - s.From.Y) * dy) / lengthSquared : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.X - (s.From.X + t * dx), p.Y - (s.From.Y + t * dy));
}

TFineBurn BurnOnFineGrid(const TCopperRegions& regions, const std::vector<TStripe>& stripes, double beam,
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

// A picture and the cells of the pairs of regions in it that lie closer
// than the beam (kBeam at kPitches), with their gap in mm.
struct TIsolationCase {
  const char* Name;
  std::int32_t Width, Height;
  std::vector<TRect> Copper;
  std::int32_t Regions;
  struct TPair {
    TCell First, Second;
    double Gap;
  };
  std::vector<TPair> Narrow;
};

constexpr double kBeam = 0.15;
constexpr TPitches kPitches{0.05, 0.04};  // a beam of 3 columns, 3.75 rows

std::vector<TRect> Diagonal(std::int32_t x, std::int32_t y, std::int32_t length) {
  std::vector<TRect> cells;
  for (std::int32_t i = 0; i < length; ++i) cells.push_back({x + i, y + i, 1, 1});
  return cells;
}

template <typename... Parts>
std::vector<TRect> Joined(Parts... parts) {
  std::vector<TRect> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

const std::vector<TRect> kSquareRingWithIsland{{5, 5, 30, 4}, {5, 31, 30, 4}, {5, 9, 4, 22}, {31, 9, 4, 22}, {17, 17, 6, 6}};

std::vector<TIsolationCase> Cases() {
  return {
      {"TwoTracksOneCellApart", 40, 40, {{5, 10, 30, 3}, {5, 14, 30, 3}, {5, 26, 30, 3}}, 3,
       {{{5, 12}, {5, 14}, 0.04}}},
      {"TrackNarrowerThanTheBeam", 40, 40,
       Joined(std::vector<TRect>{{5, 8, 30, 1}, {15, 16, 6, 6}}, Diagonal(5, 28, 9), std::vector<TRect>{{30, 34, 1, 1}}),
       4, {}},
      {"RingWithCopperInside", 40, 40, kSquareRingWithIsland, 2, {}},
      {"CopperAtThePicturesEdges", 40, 40, {{0, 5, 15, 3}, {0, 15, 15, 3}, {25, 0, 3, 40}, {36, 30, 4, 10}}, 4, {}},
      {"SingleCopperPixel", 20, 20, {{10, 10, 1, 1}}, 1, {}},
      {"NoCopper", 20, 20, {}, 0, {}},
      {"CopperTouchingAtCornersOnly", 30, 30, {{5, 5, 5, 5}, {10, 10, 5, 5}, {20, 5, 1, 1}, {21, 6, 1, 1}}, 2, {}},
      {"PadsOneTwoAndThreeCellsApart", 40, 42,
       {{5, 5, 8, 8}, {14, 5, 8, 8}, {5, 18, 8, 8}, {15, 18, 8, 8}, {5, 31, 8, 8}, {16, 31, 8, 8}}, 6,
       {{{12, 5}, {14, 5}, 0.05}, {{12, 18}, {15, 18}, 0.10}}},
  };
}

class IsolationCases : public testing::TestWithParam<std::tuple<TIsolationCase, bool, int>> {};

// The rings of 1, 2 and 3 rings isolate every pair whose gap lets the beam
// through, touch no copper, and leave joined exactly the pairs closer than
// the beam, which are found before any ring; the same on the picture
// turned a quarter, with its pitches swapped.
TEST_P(IsolationCases, RingsIsolateAllButTheNarrowGaps) {
  const auto& [testCase, quarterTurned, rings] = GetParam();
  TBitmap24 picture = PictureOf(testCase.Width, testCase.Height, testCase.Copper);
  TPitches pitches = kPitches;
  auto cellOf = [&](TCell cell) { return cell; };
  std::function<TCell(TCell)> turn = cellOf;
  if (quarterTurned) {
    picture = RotateBy90(picture);
    pitches = {kPitches.Y, kPitches.X};
    turn = [&](TCell cell) { return TCell{cell.Row, testCase.Width - 1 - cell.Column}; };
  }
  const TClassedPicture classes = Classed(picture);
  const TCopperRegions regions = TCopperRegions::Of(classes);
  ASSERT_EQ(regions.Count(), testCase.Regions);
  std::set<TRegionPair> narrow;
  for (const auto& pair : testCase.Narrow) {
    const TCell first = turn(pair.First), second = turn(pair.Second);
    narrow.insert(Ordered(regions.RegionAt(first.Column, first.Row), regions.RegionAt(second.Column, second.Row)));
  }

  std::set<TRegionPair> found;
  for (const TNarrowGap& gap : NarrowGaps(regions, pitches, kBeam)) {
    found.insert({gap.First, gap.Second});
    const auto expected = std::find_if(testCase.Narrow.begin(), testCase.Narrow.end(), [&](const auto& pair) {
      const TCell first = turn(pair.First), second = turn(pair.Second);
      return Ordered(regions.RegionAt(first.Column, first.Row), regions.RegionAt(second.Column, second.Row)) ==
             TRegionPair{gap.First, gap.Second};
    });
    if (expected != testCase.Narrow.end()) {
      EXPECT_NEAR(gap.Width, expected->Gap, 1e-9);
    }
  }
  EXPECT_EQ(found, narrow);

  TIsolationSettings settings;
  settings.Rings = rings;
  settings.Beam = kBeam;
  settings.Pitches = pitches;
  const std::vector<TIsolationRing> made = IsolationRings(classes, regions, settings);
  EXPECT_EQ(made.empty(), regions.Count() == 0);
  std::vector<std::int32_t> lastLevel(static_cast<std::size_t>(regions.Count()), 0);
  for (const TIsolationRing& ring : made) {
    EXPECT_GE(ring.Level, lastLevel[static_cast<std::size_t>(ring.Region)]) << "inside out";
    lastLevel[static_cast<std::size_t>(ring.Region)] = ring.Level;
  }

  const std::vector<TStripe> stripes = StripesOf(made);
  const TIsolationProof proof = ProveIsolation(regions, stripes, kBeam, pitches);
  EXPECT_EQ(proof.WorkedCopperCount, 0);
  std::set<TRegionPair> joined;
  for (const TJoinedRegions& pair : proof.Joined) {
    joined.insert({pair.First, pair.Second});
    EXPECT_TRUE(pair.Gap.has_value());
  }
  EXPECT_EQ(joined, narrow);
  EXPECT_EQ(proof.JoinedCount, static_cast<std::int64_t>(narrow.size()));

  const TFineBurn burn = BurnOnFineGrid(regions, stripes, kBeam, pitches);
  EXPECT_EQ(burn.BurnedCopper, 0);
  EXPECT_EQ(burn.Joined, narrow);
  EXPECT_EQ(burn.CopperPieces, regions.Count() - static_cast<std::int32_t>(narrow.size()));
}

INSTANTIATE_TEST_SUITE_P(Pictures, IsolationCases,
                         testing::Combine(testing::ValuesIn(Cases()), testing::Bool(), testing::Values(1, 2, 3)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) ? "_QuarterTurned_" : "_") +
                                  std::to_string(std::get<2>(info.param)) + "Rings";
                         });

}  // namespace
}  // namespace leiterbahn

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "isolation/copper_regions.h"
#include "isolation/isolation_proof.h"
#include "isolation/isolation_rings.h"
#include "isolation/narrow_gaps.h"
#include "isolation/union_find.h"
#include "pcb_drawing.h"
#include "support/copper_rects.h"
#include "support/fine_burn.h"
#include "picture/flip_rotate.h"

namespace leiterbahn {
namespace {

using testing_support::PictureOf;
using testing_support::TRect;

TClassedPicture Classed(const TBitmap24& picture) { return TClassedPicture::Of(picture, TPixelClassifier(128)); }

using testing_support::BurnOnFineGrid;
using testing_support::Ordered;
using testing_support::TFineBurn;
using testing_support::TRegionPair;

// A picture and the cells of the pairs of regions in it that lie closer
// than the beam (kBeam at kPitches), with their gap in mm.
struct TIsolationCase {
  const char* Name;
  std::int32_t Width, Height;
  std::vector<TRect> Copper;
  std::int32_t Regions;
  struct TPair {
    TRegionCell First, Second;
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
  std::function<TRegionCell(TRegionCell)> turn = [](TRegionCell cell) { return cell; };
  if (quarterTurned) {
    picture = RotateBy90(picture);
    pitches = {kPitches.Y, kPitches.X};
    turn = [&](TRegionCell cell) { return TRegionCell{cell.Row, testCase.Width - 1 - cell.Column}; };
  }
  const TClassedPicture classes = Classed(picture);
  const TCopperRegions regions = TCopperRegions::Of(classes);
  ASSERT_EQ(regions.Count(), testCase.Regions);
  std::set<TRegionPair> narrow;
  for (const auto& pair : testCase.Narrow) {
    const TRegionCell first = turn(pair.First), second = turn(pair.Second);
    narrow.insert(Ordered(regions.RegionAt(first.Column, first.Row), regions.RegionAt(second.Column, second.Row)));
  }

  std::set<TRegionPair> found;
  for (const TNarrowGap& gap : NarrowGaps(regions, pitches, kBeam)) {
    found.insert({gap.First, gap.Second});
    const auto expected = std::find_if(testCase.Narrow.begin(), testCase.Narrow.end(), [&](const auto& pair) {
      const TRegionCell first = turn(pair.First), second = turn(pair.Second);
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

// The proof finds what is wrong with moves made by hand: a move across a
// track works its copper, a ring left open joins what it should part, and a
// diagonal line of worked cells touching only at corners parts nothing;
// three cells wide it does.
struct TProofCase {
  const char* Name;
  std::vector<TRect> Copper;
  std::vector<TStripe> Stripes;
  double Beam;
  std::int64_t WorkedCopper;
  std::int64_t Joined;
};

class ProofCases : public testing::TestWithParam<TProofCase> {};

TEST_P(ProofCases, FindsWorkedCopperAndJoinedRegions) {
  const TProofCase& testCase = GetParam();
  const TCopperRegions regions = TCopperRegions::Of(Classed(PictureOf(20, 20, testCase.Copper)));
  const TIsolationProof proof = ProveIsolation(regions, testCase.Stripes, testCase.Beam, {1, 1});
  EXPECT_EQ(proof.WorkedCopperCount, testCase.WorkedCopper);
  EXPECT_EQ(proof.JoinedCount, testCase.Joined);
  EXPECT_EQ(proof.Isolated(), testCase.WorkedCopper == 0 && testCase.Joined == 0);
}

std::vector<TStripe> Square(double left, double top, double right, double bottom) {
  return {{{left, top}, {right, top}}, {{right, top}, {right, bottom}}, {{right, bottom}, {left, bottom}},
          {{left, bottom}, {left, top}}};
}

std::vector<TStripe> OpenSquare(double left, double top, double right, double bottom) {
  std::vector<TStripe> sides = Square(left, top, right, bottom);
  sides.pop_back();
  return sides;
}

INSTANTIATE_TEST_SUITE_P(
    HandMadeMoves, ProofCases,
    testing::Values(
        // a move along row 10's centres over a track of columns 5 ... 14: its 10 cells
        TProofCase{"MoveAcrossATrack", {{5, 10, 10, 1}}, {{{0, 10.5}, {20, 10.5}}}, 0.5, 10, 0},
        // a beam of 1 reaches the track's row centres only at distance 0.5 exactly: on the safe side, worked
        TProofCase{"MoveTouchingCentres", {{5, 10, 10, 1}}, {{{0, 10}, {20, 10}}}, 1, 10, 0},
        TProofCase{"ClosedSquareBetweenTwoPads", {{8, 8, 4, 4}, {0, 0, 2, 2}}, Square(6, 6, 14, 14), 1.5, 0, 0},
        TProofCase{"OpenSquareBetweenTwoPads", {{8, 8, 4, 4}, {0, 0, 2, 2}},
                   OpenSquare(6, 6, 14, 14), 1.5, 0, 1},
        TProofCase{"DiagonalLineOneCellWide", {{3, 3, 1, 1}, {15, 15, 1, 1}}, {{{-1, 21}, {21, -1}}}, 0.8, 0, 1},
        TProofCase{"DiagonalLineThreeCellsWide", {{3, 3, 1, 1}, {15, 15, 1, 1}}, {{{-1, 21}, {21, -1}}}, 1.5, 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// A joined pair names both regions' places: the narrowest place of a gap
// below the beam, or else each region's first cell.
TEST(IsolationProof, NamesWhereJoinedRegionsLie) {
  const TCopperRegions regions =
      TCopperRegions::Of(Classed(PictureOf(20, 20, {{2, 2, 3, 3}, {6, 2, 3, 3}, {2, 15, 2, 2}})));
  const TIsolationProof proof = ProveIsolation(regions, {}, 1.5, {0.5, 0.25});
  ASSERT_EQ(proof.JoinedCount, 3);
  ASSERT_EQ(proof.Joined.size(), 3u);
  EXPECT_EQ(proof.Joined[0].First, 0);
  EXPECT_EQ(proof.Joined[0].Second, 1);
  ASSERT_TRUE(proof.Joined[0].Gap.has_value());
  EXPECT_DOUBLE_EQ(*proof.Joined[0].Gap, 0.5);
  EXPECT_EQ(proof.Joined[0].FirstAt, (TPicturePoint{4.5 * 0.5, 2.5 * 0.25}));
  EXPECT_EQ(proof.Joined[0].SecondAt, (TPicturePoint{6.5 * 0.5, 2.5 * 0.25}));
  EXPECT_EQ(proof.Joined[1].Second, 2);
  EXPECT_FALSE(proof.Joined[1].Gap.has_value());
  EXPECT_EQ(proof.Joined[1].SecondAt, (TPicturePoint{2.5 * 0.5, 15.5 * 0.25}));
}

double AreaOf(const std::vector<TPicturePoint>& points) {  // > 0: anticlockwise with Y upwards
  double twice = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TPicturePoint a = points[i], b = points[(i + 1) % points.size()];
    twice += a.X * b.Y - b.X * a.Y;
  }
  return twice / 2;
}

// Seen from above, conventional milling keeps the copper on the tool's
// left: anticlockwise around copper, clockwise inside a hole of copper;
// climbing the other way. A mirroring placement keeps that sense.
TEST(IsolationRings, RunConventionalOrClimbingAsAskedOnTheMachine) {
  const TClassedPicture classes = Classed(PictureOf(40, 40, kSquareRingWithIsland));
  const TCopperRegions regions = TCopperRegions::Of(classes);
  for (const auto direction : {TMillingDirection::Conventional, TMillingDirection::Climb}) {
    TIsolationSettings settings;
    settings.Beam = kBeam;
    settings.Pitches = kPitches;
    settings.Direction = direction;
    const auto rings = IsolationRings(classes, regions, settings);
    ASSERT_EQ(rings.size(), 3u);  // around the ring, inside its hole, around the island
    const double sense = direction == TMillingDirection::Conventional ? 1 : -1;
    TPictureToMachine mirrored;
    mirrored.YFromY = 1;
    for (const auto& placement : {TPictureToMachine{}, mirrored}) {
      int aroundCopper = 0;
      for (const TIsolationRing& ring : MappedToMachine(rings, placement)) {
        aroundCopper += AreaOf(ring.Points) * sense > 0 ? 1 : 0;
      }
      EXPECT_EQ(aroundCopper, 2);
    }
  }
}

// Regions apart are worked nearest next from the start, each ring from its
// point nearest where the tool stands, and a mapped ring still starts there.
TEST(IsolationRings, FollowEachOtherNearestNext) {
  const TClassedPicture classes = Classed(PictureOf(60, 20, {{5, 8, 4, 4}, {25, 8, 4, 4}, {45, 8, 4, 4}}));
  const TCopperRegions regions = TCopperRegions::Of(classes);
  TIsolationSettings settings;
  settings.Rings = 2;
  settings.Beam = kBeam;
  settings.Pitches = kPitches;
  settings.Start = {3.0, 0.4};
  const auto rings = IsolationRings(classes, regions, settings);
  std::vector<std::pair<std::int32_t, std::int32_t>> order;
  for (const TIsolationRing& ring : rings) order.emplace_back(ring.Region, ring.Level);
  EXPECT_EQ(order, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 1}, {2, 2}, {1, 1}, {1, 2}, {0, 1}, {0, 2}}));
  TPicturePoint at = settings.Start;
  for (const TIsolationRing& ring : rings) {
    for (const TPicturePoint& point : ring.Points)
      EXPECT_LE(std::hypot(ring.Points.front().X - at.X, ring.Points.front().Y - at.Y),
                std::hypot(point.X - at.X, point.Y - at.Y));
    at = ring.Points.front();
  }
  TPictureToMachine placement;
  placement.X0 = 10;
  placement.YFromY = 1;
  const auto placed = MappedToMachine(rings, placement);
  EXPECT_EQ(placed[0].Points.front(), placement.Apply(rings[0].Points.front()));
}

// Copper regions: cells joined at an edge or a corner are one, numbered by
// their first cells from the top.
TEST(CopperRegions, JoinCellsAtEdgesAndCorners) {
  const TCopperRegions regions = TCopperRegions::Of(
      Classed(PictureOf(70, 12, {{1, 1, 3, 1}, {4, 2, 1, 1}, {3, 3, 1, 1}, {10, 1, 1, 1}, {64, 0, 6, 1}, {8, 5, 2, 6}})));
  ASSERT_EQ(regions.Count(), 4);
  EXPECT_EQ(regions.FirstCellOf(0), (TRegionCell{64, 0}));
  EXPECT_EQ(regions.FirstCellOf(1), (TRegionCell{1, 1}));
  EXPECT_EQ(regions.RegionAt(3, 3), 1);   // below (4, 2), which touches (3, 1) at a corner
  EXPECT_EQ(regions.RegionAt(10, 1), 2);
  EXPECT_EQ(regions.RegionAt(9, 10), 3);
  EXPECT_EQ(regions.RegionAt(5, 2), -1);
  EXPECT_EQ(regions.NearestRegion({10.5, 3.5}, 3, {1, 1}), 2);  // (10, 1) lies 1.5 away, (9, 5) farther
  EXPECT_EQ(regions.NearestRegion({30, 6}, 3, {1, 1}), -1);
}

// The demo board at 600 dpi: two rings of a 0.1 mm beam touch no copper,
// and the regions that stay joined are joined through gaps below the beam,
// each pair directly or along a chain of such gaps.
TEST(IsolationRings, IsolateTheDemoBoardButItsNarrowGaps) {
  const TClassedPicture classes = Classed(demo::DrawPcbBoard(945, 709, 600, 1));
  const TCopperRegions regions = TCopperRegions::Of(classes);
  TIsolationSettings settings;
  settings.Rings = 2;
  settings.Beam = 0.1;
  settings.Pitches = {25.4 / 600, 25.4 / 600};
  const auto rings = IsolationRings(classes, regions, settings);
  const TIsolationProof proof = ProveIsolation(regions, StripesOf(rings), settings.Beam, settings.Pitches);
  EXPECT_GT(regions.Count(), 5);
  EXPECT_FALSE(rings.empty());
  EXPECT_EQ(proof.WorkedCopperCount, 0);
  TUnionFind throughNarrowGaps;
  for (std::int32_t region = 0; region < regions.Count(); ++region) throughNarrowGaps.Add();
  for (const TNarrowGap& gap : NarrowGaps(regions, settings.Pitches, settings.Beam))
    throughNarrowGaps.Join(gap.First, gap.Second);
  for (const TJoinedRegions& joined : proof.Joined)
    EXPECT_EQ(throughNarrowGaps.Find(joined.First), throughNarrowGaps.Find(joined.Second));
}


// The clusters of the rings: regions joined through gaps below a width,
// found without the gaps' narrowest places, are the sets that the narrow
// gaps join, on the demo board at widths from below a cell to several mm.
TEST(NarrowGaps, JoinNearRegionsAsTheGapsJoinThem) {
  const TCopperRegions regions = TCopperRegions::Of(Classed(demo::DrawPcbBoard(945, 709, 600, 1)));
  const TPitches pitches{25.4 / 600, 25.4 / 500};
  for (const double below : {0.02, 0.1, 0.3, 0.7, 3.0}) {
    TUnionFind fromGaps, joined;
    for (std::int32_t region = 0; region < regions.Count(); ++region) {
      fromGaps.Add();
      joined.Add();
    }
    for (const TNarrowGap& gap : NarrowGaps(regions, pitches, below)) fromGaps.Join(gap.First, gap.Second);
    JoinNearRegions(regions, pitches, below, joined);
    for (std::int32_t region = 0; region < regions.Count(); ++region)
      EXPECT_EQ(joined.Find(region), fromGaps.Find(region)) << below << " mm, region " << region;
  }
}

}  // namespace
}  // namespace leiterbahn

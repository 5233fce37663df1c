#include "machine/motion_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace leiterbahn {
namespace {

// 500 mm/s² and 0.01 mm, 6000 mm/min on every axis.
const TMotionLimits kDefaults{};

// A straight move from rest to rest: accelerate to v, cruise, brake.
double RestToRestSeconds(double millimetres, double speed, double acceleration) {
  const double ramp = speed * speed / (2 * acceleration);
  if (2 * ramp >= millimetres) return 2 * std::sqrt(millimetres / acceleration);  // triangle
  return 2 * speed / acceleration + (millimetres - 2 * ramp) / speed;
}

struct TCase {
  std::string Name;
  std::function<void(TMotionPlanner&)> Moves;
  double Seconds;
  std::uint64_t ForcedStops;
};

class MotionPlannerCases : public testing::TestWithParam<TCase> {};

TEST_P(MotionPlannerCases, TakeTheHandWorkedTime) {
  TMotionPlanner planner(kDefaults);
  GetParam().Moves(planner);
  const TMotionTime time = planner.Finish();
  EXPECT_NEAR(time.Seconds, GetParam().Seconds, 1e-9);
  EXPECT_NEAR(time.CruiseSeconds + time.AccelerationSeconds + time.DwellSeconds, time.Seconds, 1e-9);
  EXPECT_EQ(time.ForcedStops, GetParam().ForcedStops);
}

// The corner of a right angle between X and Y: the change of direction runs
// along (-1, 1)/√2, so the acceleration there is 500·√2; sin(θ/2) = √½.
double RightAngleSeconds() {
  const double a = 500;
  const double sinHalf = std::sqrt(0.5);
  const double cornerSqr = 500 * std::sqrt(2.0) * 0.01 * sinHalf / (1 - sinHalf);
  const double v = 20;  // F1200
  const double up = v * v / (2 * a);
  const double down = (v * v - cornerSqr) / (2 * a);
  const double oneLeg = v / a + (v - std::sqrt(cornerSqr)) / a + (100 - up - down) / v;
  return 2 * oneLeg;
}

INSTANTIATE_TEST_SUITE_P(HandWorked, MotionPlannerCases,
                         testing::Values(
                             // 0.4 mm up to 20 mm/s, 99.2 mm at 20 mm/s, 0.4 mm down: 5.04 s.
                             TCase{"OneLongMove",
                                   [](TMotionPlanner& p) {
                                     p.MoveTo({100, 0, 0}, 1200);
                                   },
                                   5.04, 0},
                             // Too short for 100 mm/s: up to √(a·d) = √200 mm/s and down again.
                             TCase{"TriangleWhenTheFeedIsOutOfReach",
                                   [](TMotionPlanner& p) {
                                     p.MoveTo({0.4, 0, 0}, 6000);
                                   },
                                   2 * std::sqrt(200.0) / 500, 0},
                             TCase{"CollinearMovesJoinAtFullSpeed",
                                   [](TMotionPlanner& p) {
                                     p.MoveTo({50, 0, 0}, 1200);
                                     p.MoveTo({100, 0, 0}, 1200);
                                   },
                                   5.04, 0},
                             TCase{"RightAngleAtTheJunctionDeviationSpeed",
                                   [](TMotionPlanner& p) {
                                     p.MoveTo({100, 0, 0}, 1200);
                                     p.MoveTo({100, 100, 0}, 1200);
                                   },
                                   RightAngleSeconds(), 0},
                             TCase{"ReversalStops",
                                   [](TMotionPlanner& p) {
                                     p.MoveTo({100, 0, 0}, 1200);
                                     p.MoveTo({0, 0, 0}, 1200);
                                   },
                                   2 * 5.04, 0},
                             TCase{"ForcedStopBetweenCollinearMoves",
                                   [](TMotionPlanner& p) {
                                     p.MoveTo({50, 0, 0}, 1200);
                                     p.ForcedStop();
                                     p.MoveTo({100, 0, 0}, 1200);
                                   },
                                   2 * RestToRestSeconds(50, 20, 500), 1},
                             TCase{"ForcedStopAtRestCostsNothingAndIsNotCounted",
                                   [](TMotionPlanner& p) {
                                     p.ForcedStop();
                                     p.MoveTo({100, 0, 0}, 1200);
                                     p.ForcedStop();
                                     p.ForcedStop();
                                   },
                                   5.04, 1},
                             TCase{"DwellWaitsAtRest",
                                   [](TMotionPlanner& p) {
                                     p.MoveTo({50, 0, 0}, 1200);
                                     p.Dwell(5);
                                     p.MoveTo({100, 0, 0}, 1200);
                                   },
                                   2 * RestToRestSeconds(50, 20, 500) + 5, 0},
                             // G0 ignores F: 6000 mm/min along X. Diagonally each axis carries
                             // 1/√2 of the motion, so both limits grow by √2.
                             TCase{"RapidAtTheMaximumRate",
                                   [](TMotionPlanner& p) {
                                     p.RapidTo({100, 0, 0});
                                   },
                                   RestToRestSeconds(100, 100, 500), 0},
                             TCase{"DiagonalRapidUsesBothAxes",
                                   [](TMotionPlanner& p) {
                                     p.RapidTo({100, 100, 0});
                                   },
                                   RestToRestSeconds(100 * std::sqrt(2.0), 100 * std::sqrt(2.0), 500 * std::sqrt(2.0)),
                                   0},
                             TCase{"FeedAboveTheMaximumRateIsCapped",
                                   [](TMotionPlanner& p) {
                                     p.MoveTo({100, 0, 0}, 60000);
                                   },
                                   RestToRestSeconds(100, 100, 500), 0},
                             TCase{"MoveWithoutFeedRunsAtTheMaximumRate",
                                   [](TMotionPlanner& p) {
                                     p.MoveTo({100, 0, 0}, 0);
                                   },
                                   RestToRestSeconds(100, 100, 500), 0},
                             TCase{"MoveWithoutLengthIsDropped",
                                   [](TMotionPlanner& p) {
                                     p.MoveTo({100, 0, 0}, 1200);
                                     p.MoveTo({100, 0, 0}, 1200);
                                     p.MoveTo({200, 0, 0}, 1200);
                                   },
                                   RestToRestSeconds(200, 20, 500), 0},
                             TCase{"RepositionStartsTheNextMoveThere",
                                   [](TMotionPlanner& p) {
                                     p.MoveTo({100, 0, 0}, 1200);
                                     p.Reposition({0, 0, 0});
                                     p.MoveTo({50, 0, 0}, 1200);
                                   },
                                   5.04 + RestToRestSeconds(50, 20, 500), 0}),
                         [](const testing::TestParamInfo<TCase>& info) { return info.param.Name; });

TEST(MotionPlanner, SplitsTheTimeIntoCruiseAndRamps) {
  TMotionPlanner planner(kDefaults);
  planner.MoveTo({100, 0, 0}, 1200);
  planner.Dwell(2);
  const TMotionTime time = planner.Finish();
  EXPECT_NEAR(time.AccelerationSeconds, 0.08, 1e-12);
  EXPECT_NEAR(time.CruiseSeconds, 4.96, 1e-12);
  EXPECT_DOUBLE_EQ(time.DwellSeconds, 2);
  EXPECT_EQ(time.Blocks, 1u);
}

TEST(MotionPlanner, MoveAccelerationCapsTheAxes) {
  TMotionLimits limits;
  limits.MoveAcceleration = 100;
  TMotionPlanner planner(limits);
  planner.MoveTo({100, 0, 0}, 1200);
  EXPECT_NEAR(planner.Finish().Seconds, RestToRestSeconds(100, 20, 100), 1e-9);
}

TEST(MotionPlanner, NewLimitsApplyToTheMovesAfter) {
  TMotionPlanner planner(kDefaults);
  planner.MoveTo({100, 0, 0}, 1200);
  TMotionLimits slower;
  slower.Acceleration = {100, 100, 100};
  planner.SetLimits(slower);
  planner.MoveTo({100, 100, 0}, 1200);
  planner.ForcedStop();
  // The first leg still brakes at 500 mm/s², the second starts at 100.
  const TMotionTime time = planner.Finish();
  EXPECT_GT(time.Seconds, RightAngleSeconds());
  EXPECT_LT(time.Seconds, 2 * RestToRestSeconds(100, 20, 100));
}

// The same move again after new limits: what the planner kept of the move's
// shape must not carry the old acceleration over.
TEST(MotionPlanner, NewLimitsApplyToAMoveOfAShapeSeenBefore) {
  TMotionPlanner planner(kDefaults);
  planner.MoveTo({100, 0, 0}, 1200);
  planner.ForcedStop();
  planner.Reposition({0, 0, 0});
  TMotionLimits slower;
  slower.Acceleration = {100, 100, 100};
  planner.SetLimits(slower);
  planner.MoveTo({100, 0, 0}, 1200);
  EXPECT_NEAR(planner.Finish().Seconds, RestToRestSeconds(100, 20, 500) + RestToRestSeconds(100, 20, 100), 1e-9);
}

// A move along one axis alone takes that axis's acceleration and rate, in
// either direction, also after new limits; each axis has values of its own
// here, so that a move timed with another axis's limits shows.
TEST(MotionPlanner, MovesAlongOneAxisTakeThatAxisLimits) {
  struct TAxisMove {
    TMotionPoint Target;
    std::size_t Axis;
    double Millimetres;
  };
  const std::vector<TAxisMove> moves = {{{30, 0, 0}, 0, 30}, {{0, 0, 0}, 0, 30}, {{0, 40, 0}, 1, 40},
                                        {{0, 0, 0}, 1, 40},  {{0, 0, 5}, 2, 5},   {{0, 0, -2.5}, 2, 7.5}};
  TMotionLimits first;
  first.Acceleration = {500, 200, 50};
  first.MaxRate = {6000, 3000, 600};
  TMotionLimits second = first;
  second.Acceleration = {100, 400, 25};
  second.MoveAcceleration = 300;
  for (const TMotionLimits& limits : {first, second}) {
    TMotionPlanner planner(first);
    planner.SetLimits(limits);
    double expected = 0;
    for (const TAxisMove& move : moves) {
      planner.RapidTo(move.Target);
      planner.ForcedStop();
      const double acceleration = std::min(limits.Acceleration[move.Axis], limits.MoveAcceleration.value_or(1e300));
      expected += RestToRestSeconds(move.Millimetres, limits.MaxRate[move.Axis] / 60, acceleration);
    }
    EXPECT_NEAR(planner.Finish().Seconds, expected, 1e-9) << (limits == first ? "first limits" : "new limits");
  }
}

// A chain of 0.1 mm moves along X at F6000: with 15 moves planned together
// the machine must be able to stop within 1.5 mm, so it never enters a move
// faster than √(2·a·14·d) = √(28·a·d). It speeds up over the first 14 moves,
// runs the middle ones up to √(29·a·d) and back (the next move is only known
// at each one's end), and brakes over the last 14.
TEST(MotionPlanner, LookAheadLimitsTheSpeedOfShortMovesToWhatStopsInTheBuffer) {
  const double a = 500, d = 0.1;
  const int moves = 1000;
  const auto chainSeconds = [&](std::size_t slots) {
    TMotionPlanner planner(kDefaults, slots);
    for (int i = 1; i <= moves; ++i) planner.MoveTo({i * d, 0, 0}, 6000);
    return planner.Finish().Seconds;
  };
  const double ramps = 2 * std::sqrt(28 * d / a);
  const double sawTooth = 2 * (std::sqrt(29 * a * d) - std::sqrt(28 * a * d)) / a;
  EXPECT_NEAR(chainSeconds(16), ramps + (moves - 28) * sawTooth, 1e-9);
  // One slot free, one move planned: a stop after every move.
  EXPECT_NEAR(chainSeconds(2), moves * RestToRestSeconds(d, 100, a), 1e-9);
  // A buffer deeper than the chain plans it as one move.
  EXPECT_NEAR(chainSeconds(2000), RestToRestSeconds(moves * d, 100, a), 1e-9);
}

// The idle delay follows every time the machine comes to rest from motion:
// N forced stops, a dwell, a homing and the end; a stop at rest waits nothing.
TEST(MotionPlanner, WaitsTheIdleDelayEachTimeItComesToRestFromMotion) {
  const auto run = [](double idleDelaySeconds) {
    TMotionLimits limits;
    limits.IdleDelaySeconds = idleDelaySeconds;
    TMotionPlanner planner(limits);
    constexpr int kForcedStops = 7;
    for (int i = 1; i <= kForcedStops; ++i) {
      planner.MoveTo({10.0 * i, 0, 0}, 1200);
      planner.ForcedStop();
      planner.ForcedStop();  // at rest already
    }
    planner.MoveTo({0, 0, 0}, 1200);
    planner.Dwell(1);
    planner.MoveTo({0, 10, 0}, 1200);
    planner.Reposition({0, 0, 0});
    planner.MoveTo({0, 10, 0}, 1200);
    return planner.Finish();
  };
  const TMotionTime without = run(0);
  const TMotionTime with = run(0.025);
  EXPECT_EQ(with.ForcedStops, 7u);
  EXPECT_EQ(with.Stops, 7u + 3u);
  EXPECT_EQ(without.Stops, with.Stops);
  EXPECT_DOUBLE_EQ(without.IdleSeconds, 0);
  EXPECT_NEAR(with.IdleSeconds, 10 * 0.025, 1e-12);
  EXPECT_NEAR(with.Seconds - without.Seconds, 10 * 0.025, 1e-9);
  EXPECT_NEAR(with.Seconds, with.CruiseSeconds + with.AccelerationSeconds + with.DwellSeconds + with.IdleSeconds,
              1e-9);
}

// Limits that change before every move give what a planner made for each
// move alone gives, bit for bit: the tables keep no move of other limits.
// Every move runs from rest to rest, so the times add in the same order.
TEST(MotionPlanner, LimitsChangingOnEveryMoveGiveTheTimesOfFreshPlanners) {
  const std::vector<TMotionPoint> steps = {{3, 0, 0}, {3, 4, 0}, {0.5, 0, 0}, {3, 4, 0}, {3, 0, 0}, {0.5, 0, 0}};
  TMotionLimits slow;
  slow.MoveAcceleration = 50;
  TMotionPlanner planner(kDefaults);
  double fresh = 0;
  TMotionPoint at;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const TMotionLimits& limits = (i + round) % 2 == 0 ? kDefaults : slow;
      planner.SetLimits(limits);
      at = {at.X + steps[i].X, at.Y + steps[i].Y, 0};
      planner.MoveTo(at, 1200);
      planner.ForcedStop();
      TMotionPlanner alone(limits);
      alone.MoveTo(steps[i], 1200);
      fresh += alone.Finish().Seconds;
    }
  }
  EXPECT_EQ(planner.Finish().Seconds, fresh);
}

TEST(MotionPlanner, RefusesLimitsThatWouldDivideByZero) {
  const std::vector<std::function<void(TMotionLimits&)>> spoilers = {
      [](TMotionLimits& l) { l.Acceleration[0] = 0; },         [](TMotionLimits& l) { l.Acceleration[2] = -500; },
      [](TMotionLimits& l) { l.MaxRate[1] = std::nan(""); },   [](TMotionLimits& l) { l.JunctionDeviation = 0; },
      [](TMotionLimits& l) { l.MoveAcceleration = HUGE_VAL; }, [](TMotionLimits& l) { l.IdleDelaySeconds = -0.025; },
  };
  for (const auto& spoil : spoilers) {
    TMotionLimits limits;
    spoil(limits);
    EXPECT_THROW(TMotionPlanner{limits}, std::invalid_argument);
    TMotionPlanner planner(kDefaults);
    EXPECT_THROW(planner.SetLimits(limits), std::invalid_argument);
  }
  EXPECT_THROW(TMotionPlanner(kDefaults, 1), std::invalid_argument);
  TMotionPlanner planner(kDefaults);
  EXPECT_THROW(planner.Dwell(-1), std::invalid_argument);
}

}  // namespace
}  // namespace leiterbahn

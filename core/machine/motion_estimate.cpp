#include "machine/motion_estimate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace leiterbahn {

namespace {

constexpr double kSecondsPerMinute = 60;
// Directions this close to straight on or to straight back count as such,
// so that rounding in the unit vectors neither limits a straight line nor
// lets a reversal through at speed.
constexpr double kStraightCosine = 0.999999;

bool IsPositiveFinite(double value) { return std::isfinite(value) && value > 0; }

void CheckLimits(const TMotionLimits& limits) {
  const auto allPositive = [](const std::array<double, 3>& values) {
    return std::all_of(values.begin(), values.end(), IsPositiveFinite);
  };
  if (!allPositive(limits.Acceleration) || !allPositive(limits.MaxRate) ||
      !IsPositiveFinite(limits.JunctionDeviation) ||
      (limits.MoveAcceleration && !IsPositiveFinite(*limits.MoveAcceleration)) ||
      !(std::isfinite(limits.IdleDelaySeconds) && limits.IdleDelaySeconds >= 0))
    throw std::invalid_argument("Maschinenwerte der Zeitschätzung müssen endlich und größer als 0 sein");
}

double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The largest value that a per-axis limit allows along a direction: each axis
// carries its share |unit[i]| of the motion.
double LimitAlong(const std::array<double, 3>& unit, const std::array<double, 3>& perAxis) {
  double limit = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < 3; ++i)
    if (unit[i] != 0) limit = std::min(limit, perAxis[i] / std::fabs(unit[i]));
  return limit;
}

std::size_t SlotOfBits(std::uint64_t bits, std::size_t slots) {
  bits ^= bits >> 29;
  bits *= 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(bits >> 40) % slots;
}

std::uint64_t BitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace

TMotionPlanner::TMotionPlanner(const TMotionLimits& limits, std::size_t bufferSlots)
    : limits_(limits), shapes_(kShapeSlots), restToRest_(kShapeSlots) {
  CheckLimits(limits);
  if (bufferSlots < 2) throw std::invalid_argument("der Planerpuffer braucht mindestens 2 Plätze");
  ring_.resize(bufferSlots);
  capacity_ = bufferSlots - 1;
  SetAxisLimits();
}

void TMotionPlanner::SetAxisLimits() {
  for (std::size_t i = 0; i < 3; ++i) {
    std::array<double, 3> unit{};
    unit[i] = 1;
    axisAcceleration_[i] = AccelerationAlong(unit);
    axisMaxSpeed_[i] = MaxSpeedAlong(unit);
  }
}

void TMotionPlanner::SetLimits(const TMotionLimits& limits) {
  CheckLimits(limits);
  if (limits == limits_) return;
  limits_ = limits;
  SetAxisLimits();
  ++generation_;
}

double TMotionPlanner::MoveTo(const TMotionPoint& target, double feedMmPerMinute) {
  return AddBlock(target,
                  feedMmPerMinute > 0 ? feedMmPerMinute / kSecondsPerMinute : std::numeric_limits<double>::infinity());
}

double TMotionPlanner::RapidTo(const TMotionPoint& target) {
  return AddBlock(target, std::numeric_limits<double>::infinity());
}

void TMotionPlanner::ForcedStop() {
  if (count_ > 0) ++time_.ForcedStops;  // at rest already, nothing stops
  ComeToRest();
}

void TMotionPlanner::Dwell(double seconds) {
  if (!(seconds >= 0) || !std::isfinite(seconds))
    throw std::invalid_argument("eine Wartezeit muss endlich und nicht negativ sein");
  ComeToRest();
  time_.DwellSeconds += seconds;
  time_.Seconds += seconds;
}

void TMotionPlanner::Reposition(const TMotionPoint& position) {
  ComeToRest();
  position_ = position;
}

TMotionTime TMotionPlanner::Finish() {
  ComeToRest();
  return time_;
}

double TMotionPlanner::AccelerationAlong(const std::array<double, 3>& unit) const {
  double acceleration = LimitAlong(unit, limits_.Acceleration);
  if (limits_.MoveAcceleration) acceleration = std::min(acceleration, *limits_.MoveAcceleration);
  return acceleration;
}

double TMotionPlanner::MaxSpeedAlong(const std::array<double, 3>& unit) const {
  return LimitAlong(unit, limits_.MaxRate) / kSecondsPerMinute;
}

// v² = a·δ·sin(θ/2) / (1 − sin(θ/2)), θ the angle between the reversed
// incoming direction and the outgoing one, a the acceleration along the
// change of direction: the speed at which a circle arc touching both moves,
// passing δ from the corner, is taken with that acceleration.
double TMotionPlanner::JunctionSpeedSqr(const TBlock& previous, const TBlock& next) const {
  const double cosTheta = -Dot(previous.Unit, next.Unit);
  if (cosTheta > kStraightCosine) return 0;  // straight back
  if (cosTheta < -kStraightCosine) return std::numeric_limits<double>::infinity();
  std::array<double, 3> change{};
  for (std::size_t i = 0; i < 3; ++i) change[i] = next.Unit[i] - previous.Unit[i];
  const double length = std::sqrt(Dot(change, change));
  for (double& component : change) component /= length;
  const double sinHalfTheta = std::sqrt(0.5 * (1 - cosTheta));
  return AccelerationAlong(change) * limits_.JunctionDeviation * sinHalfTheta / (1 - sinHalfTheta);
}

// The ring wraps by one subtraction, not a division: first_ and index are
// each below the ring's size.
std::size_t TMotionPlanner::SlotOf(std::size_t index) const {
  const std::size_t slot = first_ + index;
  return slot < ring_.size() ? slot : slot - ring_.size();
}

TMotionPlanner::TBlock& TMotionPlanner::BlockAt(std::size_t index) { return ring_[SlotOf(index)]; }

// The block of a move, from the table when the same steps at the same speed
// came before; none for a move without steps or one too long to time, whose
// length is given all the same.
const TMotionPlanner::TBlock* TMotionPlanner::ShapeOf(const std::array<double, 3>& delta, double speedMmPerSecond,
                                                     double& millimetres) {
  const std::uint64_t key = BitsOf(delta[0]) ^ (BitsOf(delta[1]) * 3) ^ (BitsOf(delta[2]) * 5) ^ BitsOf(speedMmPerSecond);
  TShape& shape = shapes_[SlotOfBits(key, kShapeSlots)];
  if (shape.Generation == generation_ && shape.Delta == delta && BitsOf(shape.Speed) == BitsOf(speedMmPerSecond)) {
    millimetres = shape.Block.Millimetres;
    return &shape.Block;
  }
  millimetres = std::sqrt(Dot(delta, delta));
  if (millimetres == 0 || !std::isfinite(millimetres)) return nullptr;
  TBlock& block = shape.Block;
  block = TBlock();
  block.Millimetres = millimetres;
  for (std::size_t i = 0; i < 3; ++i) block.Unit[i] = delta[i] / millimetres;
  block.Acceleration = AccelerationAlong(block.Unit);
  block.SpeedSqrGain = 2 * block.Acceleration * block.Millimetres;
  const double speed = std::min(speedMmPerSecond, MaxSpeedAlong(block.Unit));
  block.NominalSpeedSqr = speed * speed;
  shape.Delta = delta;
  shape.Speed = speedMmPerSecond;
  shape.Generation = generation_;
  return &block;
}

// The block of a move along one axis, as nearly every raster move is, made
// without the table: its length is its step and its direction that axis.
// The values are the ones the general way gives: the root of a square is the
// number itself where the square neither overflows nor underflows, a step
// divided by its own size is 1 or -1, and the other axes' zeros keep their
// signs. False for any other move.
bool TMotionPlanner::AxisBlock(const std::array<double, 3>& delta, double speedMmPerSecond, TBlock& block) const {
  constexpr double kSmall = 1e-150, kLarge = 1e150;
  std::size_t axis = 3;
  for (std::size_t i = 0; i < 3; ++i) {
    if (delta[i] == 0) continue;
    if (axis < 3) return false;
    axis = i;
  }
  if (axis == 3) return false;
  const double millimetres = std::fabs(delta[axis]);
  if (!(millimetres > kSmall && millimetres < kLarge)) return false;
  block = TBlock();
  block.Millimetres = millimetres;
  block.Unit = delta;
  block.Unit[axis] = delta[axis] > 0 ? 1 : -1;
  block.Acceleration = axisAcceleration_[axis];
  block.SpeedSqrGain = 2 * block.Acceleration * block.Millimetres;
  const double speed = std::min(speedMmPerSecond, axisMaxSpeed_[axis]);
  block.NominalSpeedSqr = speed * speed;
  return true;
}

double TMotionPlanner::AddBlock(const TMotionPoint& target, double speedMmPerSecond) {
  const std::array<double, 3> delta = {target.X - position_.X, target.Y - position_.Y, target.Z - position_.Z};
  position_ = target;
  TBlock& block = BlockAt(count_);  // the free slot
  if (!AxisBlock(delta, speedMmPerSecond, block)) {
    double millimetres = 0;
    const TBlock* shape = ShapeOf(delta, speedMmPerSecond, millimetres);
    // The firmware drops moves without steps; one too long is refused by the caller.
    if (shape == nullptr) return millimetres;
    block = *shape;
  }
  if (joinsNewest_) {
    const TBlock& newest = BlockAt(count_ - 1);
    block.MaxEntrySpeedSqr =
        std::min({JunctionSpeedSqr(newest, block), newest.NominalSpeedSqr, block.NominalSpeedSqr});
  } else {
    block.MaxEntrySpeedSqr = 0;  // from rest
  }
  block.EntrySpeedSqr = block.MaxEntrySpeedSqr;

  // A full buffer takes the new block when the oldest is done; the new
  // block keeps its slot. A buffer of one block has planned that one to end
  // at rest.
  if (count_ == capacity_) {
    ExecuteOldest(count_ > 1 ? BlockAt(1).EntrySpeedSqr : 0);
    if (count_ == 0) block.EntrySpeedSqr = 0;
  }
  ++count_;
  joinsNewest_ = true;
  ++time_.Blocks;
  Replan();
  return block.Millimetres;
}

// Reverse pass: the last block ends at rest, and every block enters no
// faster than it can brake to the next one's entry. Forward pass: no block
// enters faster than the one before can reach. The oldest block is running,
// its entry speed is fixed.
void TMotionPlanner::Replan() {
  // Replanned on every move over the whole buffer: the passes step from slot
  // to slot of the ring instead of finding each block from the oldest.
  double exitSqr = 0;
  std::size_t slot = SlotOf(count_ - 1);
  for (std::size_t i = count_; i-- > 1; slot = PreviousSlot(slot)) {
    TBlock& block = ring_[slot];
    block.EntrySpeedSqr = std::min(block.MaxEntrySpeedSqr, exitSqr + block.SpeedSqrGain);
    exitSqr = block.EntrySpeedSqr;
  }
  slot = first_;
  for (std::size_t i = 0; i + 1 < count_; ++i) {
    const TBlock& block = ring_[slot];
    slot = NextSlot(slot);
    TBlock& next = ring_[slot];
    next.EntrySpeedSqr = std::min(next.EntrySpeedSqr, block.EntrySpeedSqr + block.SpeedSqrGain);
  }
}

std::size_t TMotionPlanner::NextSlot(std::size_t slot) const { return slot + 1 == ring_.size() ? 0 : slot + 1; }

std::size_t TMotionPlanner::PreviousSlot(std::size_t slot) const { return slot == 0 ? ring_.size() - 1 : slot - 1; }

// Trapezoid: accelerate from the entry speed to the nominal speed, cruise,
// brake to the exit speed; a triangle when the block is too short to reach
// its nominal speed.
void TMotionPlanner::ExecuteOldest(double exitSpeedSqr) {
  const TBlock& block = BlockAt(0);
  double ramps = 0;
  double cruise = 0;
  if (block.EntrySpeedSqr == 0 && exitSpeedSqr == 0) {
    TRestToRest& known = restToRest_[SlotOfBits(BitsOf(block.Millimetres) ^ BitsOf(block.NominalSpeedSqr), kShapeSlots)];
    if (known.Generation != generation_ || BitsOf(known.Millimetres) != BitsOf(block.Millimetres) ||
        BitsOf(known.NominalSpeedSqr) != BitsOf(block.NominalSpeedSqr) ||
        BitsOf(known.Acceleration) != BitsOf(block.Acceleration)) {
      known = {block.Millimetres, block.NominalSpeedSqr, block.Acceleration, generation_, 0, 0};
      Profile(block, 0, known.Ramps, known.Cruise);
    }
    ramps = known.Ramps;
    cruise = known.Cruise;
  } else {
    Profile(block, exitSpeedSqr, ramps, cruise);
  }
  time_.AccelerationSeconds += ramps;
  time_.CruiseSeconds += cruise;
  time_.Seconds += ramps + cruise;
  if (++first_ == ring_.size()) first_ = 0;
  --count_;
}

void TMotionPlanner::Profile(const TBlock& block, double exitSpeedSqr, double& ramps, double& cruise) const {
  const double a = block.Acceleration;
  const double d = block.Millimetres;
  const double entry = std::sqrt(block.EntrySpeedSqr);
  const double exit = std::sqrt(exitSpeedSqr);
  const double accelerating = (block.NominalSpeedSqr - block.EntrySpeedSqr) / (2 * a);
  const double braking = (block.NominalSpeedSqr - exitSpeedSqr) / (2 * a);
  if (accelerating + braking <= d) {
    const double nominal = std::sqrt(block.NominalSpeedSqr);
    ramps = (nominal - entry) / a + (nominal - exit) / a;
    cruise = (d - accelerating - braking) / nominal;
  } else {
    const double peakSqr = std::clamp((2 * a * d + block.EntrySpeedSqr + exitSpeedSqr) / 2,
                                      std::max(block.EntrySpeedSqr, exitSpeedSqr), block.NominalSpeedSqr);
    const double peak = std::sqrt(peakSqr);
    ramps = (peak - entry) / a + (peak - exit) / a;
  }
}

// The firmware's idle delay follows the last block, before anything goes on.
void TMotionPlanner::ComeToRest() {
  if (count_ > 0) {
    while (count_ > 0) ExecuteOldest(count_ > 1 ? BlockAt(1).EntrySpeedSqr : 0);
    ++time_.Stops;
    time_.IdleSeconds += limits_.IdleDelaySeconds;
    time_.Seconds += limits_.IdleDelaySeconds;
  }
  joinsNewest_ = false;
}

}  // namespace leiterbahn

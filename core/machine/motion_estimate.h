// How long a machine with a grbl-style motion planner takes for a sequence of
// straight moves: every move becomes a block with a trapezoidal speed profile
// (accelerate, cruise, brake), consecutive blocks join at the speed the
// junction deviation allows, and the planner looks ahead over the blocks its
// buffer holds, planning so that the machine could stop at the end of the
// last one. A forced stop (the firmware synchronises, as on a tool switch)
// and a dwell bring the machine to rest; each time the machine comes to rest
// from motion, the firmware may wait a while before it goes on (grbl's
// stepper idle delay $1). Moves are handed in one by one and
// only the buffer's blocks are kept, so a program of any length costs the
// same memory.
//
//   TMotionPlanner planner(TMotionLimits{});      // 500 mm/s², 0.01 mm
//   planner.MoveTo({100, 0, 0}, 1200);            // G1 X100 F1200
//   planner.ForcedStop();                         // M5
//   planner.RapidTo({0, 0, 0});                   // G0 X0
//   TMotionTime time = planner.Finish();          // time.Seconds, time.ForcedStops
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace leiterbahn {

// The machine values the planner works with, per axis X, Y, Z.
struct TMotionLimits {
  std::array<double, 3> Acceleration = {500, 500, 500};  // mm/s², each above 0
  std::array<double, 3> MaxRate = {6000, 6000, 6000};    // mm/min, each above 0
  double JunctionDeviation = 0.01;                       // mm, above 0
  // A cap on every move's acceleration (Marlin's M204), mm/s²; none: the
  // axes' values alone decide.
  std::optional<double> MoveAcceleration;
  // What the firmware waits each time its motion runs out (grbl's $1), s,
  // finite and not negative; 0: no wait.
  double IdleDelaySeconds = 0;

  friend bool operator==(const TMotionLimits&, const TMotionLimits&) = default;
};

struct TMotionPoint {
  double X = 0, Y = 0, Z = 0;
};

// The time of everything handed in so far, in seconds, and its parts:
// Seconds == CruiseSeconds + AccelerationSeconds + DwellSeconds + IdleSeconds.
struct TMotionTime {
  double Seconds = 0;
  double CruiseSeconds = 0;        // at the blocks' own (nominal) speed
  double AccelerationSeconds = 0;  // speeding up and braking
  double DwellSeconds = 0;
  double IdleSeconds = 0;    // the idle delay at every stop
  std::uint64_t Blocks = 0;  // moves of non-zero length
  std::uint64_t ForcedStops = 0;
  // The times the machine came to rest from motion: the forced stops, the
  // dwells and homings that stop it, the end.
  std::uint64_t Stops = 0;
};

// Slots of the firmware's block buffer (grbl's and Marlin's default). Like
// their ring buffers, one slot stays free, so slots - 1 moves are planned
// together.
inline constexpr std::size_t kDefaultBufferSlots = 16;

class TMotionPlanner {
 public:
  // Throws std::invalid_argument for limits that are not finite and above 0
  // or fewer than 2 slots; the callers check the user's texts before.
  explicit TMotionPlanner(const TMotionLimits& limits, std::size_t bufferSlots = kDefaultBufferSlots);

  // Limits for the moves handed in from now on (the program's M201/M204);
  // as cheap when they change on every move as when they stay.
  void SetLimits(const TMotionLimits& limits);
  const TMotionLimits& Limits() const { return limits_; }

  // A working move at the feed in mm/min, capped by the axes' maximum rates.
  // A feed of 0 (none programmed) runs at the maximum rate. Returns the
  // move's length in mm.
  double MoveTo(const TMotionPoint& target, double feedMmPerMinute);
  // A rapid move at the axes' maximum rates; returns its length in mm.
  double RapidTo(const TMotionPoint& target);
  // The firmware synchronises: the machine comes to rest. Counted.
  void ForcedStop();
  // Comes to rest, then waits (G4).
  void Dwell(double seconds);
  // A position the machine reaches outside the estimate (homing): comes to
  // rest, and the next move starts there.
  void Reposition(const TMotionPoint& position);

  // Runs the buffered blocks to rest and returns the totals; the planner can
  // take further moves afterwards.
  TMotionTime Finish();

 private:
  struct TBlock {
    double Millimetres = 0;
    std::array<double, 3> Unit{};  // direction of travel
    double Acceleration = 0;       // mm/s²
    double NominalSpeedSqr = 0;    // (mm/s)²
    double MaxEntrySpeedSqr = 0;   // junction and both nominal speeds
    double EntrySpeedSqr = 0;      // as planned
    double SpeedSqrGain = 0;       // 2·a·d: what the block's length adds to v² at its acceleration, made once
  };

  // A raster repeats a few move shapes (the same steps at the same speed)
  // millions of times: what a block is made of depends only on its steps,
  // its speed and the limits, and a block run from rest to rest only on
  // that, so both are kept in small tables instead of being worked out anew.
  // The tables hold what the same arithmetic gave, so the figures are the
  // same with them as without. An entry counts only while the limits it was
  // made under are in force: it carries their generation, and a change of
  // the limits starts a new one instead of emptying the tables.
  struct TShape {
    std::array<double, 3> Delta{};
    double Speed = 0;
    std::uint64_t Generation = 0;  // 0: never made
    TBlock Block;  // without its entry speeds
  };
  struct TRestToRest {
    double Millimetres = 0, NominalSpeedSqr = 0, Acceleration = 0;
    std::uint64_t Generation = 0;
    double Ramps = 0, Cruise = 0;
  };
  static constexpr std::size_t kShapeSlots = 1024;

  void SetAxisLimits();
  bool AxisBlock(const std::array<double, 3>& delta, double speedMmPerSecond, TBlock& block) const;
  double AddBlock(const TMotionPoint& target, double speedMmPerSecond);
  const TBlock* ShapeOf(const std::array<double, 3>& delta, double speedMmPerSecond, double& millimetres);
  void Profile(const TBlock& block, double exitSpeedSqr, double& ramps, double& cruise) const;
  TBlock& BlockAt(std::size_t index);  // 0 is the oldest (the running) block
  std::size_t SlotOf(std::size_t index) const;
  std::size_t NextSlot(std::size_t slot) const;
  std::size_t PreviousSlot(std::size_t slot) const;
  void Replan();
  void ExecuteOldest(double exitSpeedSqr);
  void ComeToRest();
  double AccelerationAlong(const std::array<double, 3>& unit) const;
  double MaxSpeedAlong(const std::array<double, 3>& unit) const;
  double JunctionSpeedSqr(const TBlock& previous, const TBlock& next) const;

  TMotionLimits limits_;
  // BufferSlots slots, made once: the BufferSlots - 1 blocks planned
  // together, and the free slot in which the next block is made, where it
  // then stays (a block copied right after it was written field by field
  // stalls the processor on every move).
  std::vector<TBlock> ring_;
  std::size_t capacity_ = 0;  // BufferSlots - 1
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  // The newest block in the ring is the one the next block joins; false
  // once the machine comes to rest.
  bool joinsNewest_ = false;
  std::vector<TShape> shapes_;            // kShapeSlots
  std::vector<TRestToRest> restToRest_;   // kShapeSlots
  std::uint64_t generation_ = 1;          // of the limits in force
  // Acceleration and speed (mm/s) along each axis alone, from the limits.
  std::array<double, 3> axisAcceleration_{};
  std::array<double, 3> axisMaxSpeed_{};
  TMotionPoint position_;
  TMotionTime time_;
};

}  // namespace leiterbahn

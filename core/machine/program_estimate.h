// How long a machine takes for a G-code program, with acceleration and the
// stops its firmware makes: the program is replayed (gcode_replay.h) into a
// model of the firmware's motion planner (motion_estimate.h). The machine
// values come, each on its own, from the user (Parameter.ini, the
// converter's options), else from the program's own M201/M204 lines, else
// from the defaults of TMotionLimits, which count as assumed; the idle delay
// after every stop from the user, else from the firmware. Alongside, the
// same moves are timed at their programmed feeds without acceleration, and
// once more without the forced stops, so that the stops' cost shows.
//
//   TEstimateSettings settings;
//   settings.Values = EstimateValuesOf(fields);
//   TProgramEstimate e = EstimateGCodeFile("board.gcode", settings);
//   // e.Time.Seconds, e.Time.ForcedStops, e.FeedOnlySeconds
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "job/controller_profile.h"
#include "job/parameter_file.h"
#include "job/estimate_values.h"
#include "machine/gcode_replay.h"
#include "machine/motion_estimate.h"

namespace leiterbahn {

// What the P of G4 counts: milliseconds in the classic program and on
// Marlin, seconds on grbl. The controller's profile says which; a program
// read without one is taken as classic.
enum class TDwellUnit { Milliseconds, Seconds };

// How fast G0 runs: grbl ignores its F and runs at the axes' maximum rates;
// Marlin (and so the classic program) runs G0 like G1, at the F in force,
// and at the maximum rates only while none has been set.
enum class TRapidRate { ProgrammedFeed, MaximumRate };

struct TEstimateSettings {
  TEstimateValues Values;  // the user's
  TDwellUnit DwellUnit = TDwellUnit::Milliseconds;
  TRapidRate RapidRate = TRapidRate::ProgrammedFeed;
  // The firmware's wait after every stop, ms, where Values gives none
  // (grbl's $1: 25 by default; none on Marlin and the classic machines).
  double IdleDelayMilliseconds = 0;
  std::size_t BufferSlots = kDefaultBufferSlots;
  TReplayOptions Replay;
  // Also time the program as if it had no forced stops, to tell what they
  // cost: a second planner, as costly as the first.
  bool TimeWithoutForcedStops = true;
};

// How the firmware times what the program leaves to it (G4's unit, G0's
// rate, the idle delay), on the settings.
void SetFirmwareTiming(TEstimateSettings& settings, TController controller);

// The settings that a parameter file's values give, for the window's time
// line and the converter alike: the estimate's machine values
// ("Beschleunigung:", "Maximalgeschwindigkeit:", "Knickabweichung:", read by
// job/estimate_values.h) and how the controller ("Steuerung:") times G4 and
// G0. Throws EMachineValueError for a machine value the estimate cannot use
// and EControllerValueError for a controller that is not one of the
// profiles.
//
//   TEstimateSettings settings = EstimateSettingsOf(fields);
//   // grbl: settings.DwellUnit == TDwellUnit::Seconds
TEstimateSettings EstimateSettingsOf(const TParameterFields& fields);

// Which values in force at the end came from no one and were assumed.
struct TAssumedValues {
  std::array<bool, 3> Acceleration{};
  std::array<bool, 3> MaxRate{};
  bool JunctionDeviation = false;
  bool IdleDelay = false;  // the firmware's, where it waits at all
};

struct TProgramEstimate {
  TMotionTime Time;  // with acceleration and forced stops
  std::optional<double> WithoutForcedStopsSeconds;  // when the settings asked for it
  double FeedOnlySeconds = 0;  // length over F, plus dwells; G0 at its F
  TMotionLimits Limits;        // in force at the end
  TAssumedValues Assumed;
  TReplayCounts Counts;
};

// The sink that times the replayed moves. Throws EReplayError for a program
// line whose values it cannot use (an M201 X0, a negative dwell, a G1 at F0
// or below, a working G1 before any F).
class TEstimateSink final : public TReplaySink {
 public:
  explicit TEstimateSink(const TEstimateSettings& settings);

  void Move(const TReplayMove& move) override;
  void Dwell(double p, std::uint64_t lineNumber) override;
  void Synchronize(std::uint64_t lineNumber) override;
  void Home(std::uint64_t lineNumber) override;
  void MaxAcceleration(std::optional<double> x, std::optional<double> y, std::uint64_t lineNumber) override;
  void DefaultAcceleration(double acceleration, std::uint64_t lineNumber) override;

  // Brings the machine to rest and returns the estimate so far.
  TProgramEstimate Finish(const TReplayCounts& counts);

 private:
  void ApplyLimits();

  TEstimateSettings settings_;
  TEstimateValues program_;                        // from M201
  std::optional<double> programMoveAcceleration_;  // from M204
  TMotionPlanner withStops_;
  std::optional<TMotionPlanner> withoutStops_;
  double feedOnlySeconds_ = 0;
};

TProgramEstimate EstimateGCode(std::string_view program, const TEstimateSettings& settings);

// Reads the file in pieces. Throws EInOutError when it cannot be opened or
// read, EReplayError for a line the replay or the estimate refuses.
TProgramEstimate EstimateGCodeFile(const std::string& path, const TEstimateSettings& settings);

// The same, with the settings chosen once the program's first bytes are
// read (up to a megabyte, fewer only for a shorter file; empty for an empty
// one), so that a program can be timed for the firmware its header names.
using TSettingsOfProgram = std::function<TEstimateSettings(std::string_view firstBytes)>;
TProgramEstimate EstimateGCodeFileByItsStart(const std::string& path, const TSettingsOfProgram& settingsOf);

}  // namespace leiterbahn

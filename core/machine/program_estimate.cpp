/*
 * Times a replayed G-code program with acceleration and the firmware's stops. TEstimateSink takes
 * each replayed move, dwell, stop, homing and acceleration command and passes it to a planner that
 * makes forced stops. When the settings ask, it also passes them to a second planner that gets
 * every move, dwell, homing and limit change but never a forced stop. Each M201 or M204 rebuilds
 * the limits from the user's values over the program's and pushes them into both planners, while a
 * plain sum of length over feed plus dwells runs alongside. The free functions build a sink from
 * the settings, replay into it and call Finish only after the replay has ended.
 */
#include "machine/program_estimate.h"

#include <charconv>
#include <cmath>

#include "io/number_text.h"
#include "io/text_file.h"

namespace leiterbahn {

namespace {

constexpr double kSecondsPerMinute = 60;
constexpr double kMillisecondsPerSecond = 1000;

// Only the three coordinates are kept; the planner takes nothing else of a replay position.
TMotionPoint PointOf(const TReplayPosition& position) { return {position.X, position.Y, position.Z}; }

// Every refusal raised in this file passes through here, so each message starts with the program
// line's number ahead of its reason.
[[noreturn]] void RefuseLine(std::uint64_t lineNumber, const std::string& what) {
  throw EReplayError("Zeile " + std::to_string(lineNumber) + ": " + what);
}

// The program's value checked like the user's, the error naming the line.
double ProgramValue(double value, std::uint64_t lineNumber, const std::string& word) {
  try {
    // The checker's own error is rethrown as an EReplayError naming the line, so an M201 or M204
    // refusal reads like any other refused line.
    return CheckMachineValue(value, word, kAccelerationUnit);
  } catch (const EMachineValueError& error) {
    RefuseLine(lineNumber, error.what());
  }
}

// grbl refuses a G1 at a feed of 0 or less (error:22, a negative F error:4)
// rather than run it at some rate. A travel before any F is let pass: the
// classic program's first move has none, and Marlin runs it.
void RefuseFeedBelowZero(const TReplayMove& move) {
  // Rapids and any positive feed pass, so only a G1 at zero or below goes on to the checks.
  if (move.Rapid || move.Feed > 0) return;
  // An F that was given and is 0 or less is refused, its number written back with to_chars so the
  // message shows it; a travel with no F yet falls through and passes.
  if (move.FeedSet) {
    char feed[32];
    const auto end = std::to_chars(feed, feed + sizeof feed, move.Feed).ptr;
    RefuseLine(move.LineNumber, "G1 mit F" + std::string(feed, end) + ": der Vorschub muss über 0 liegen");
  }
  // Without any F, only a move with the tool on is refused.
  if (move.Working) RefuseLine(move.LineNumber, "G1 mit eingeschaltetem Werkzeug, aber ohne Vorschub (F)");
}

double IdleDelayMillisecondsOf(const TEstimateSettings& settings) {
  // A user's idle delay, when given, wins over the firmware profile's.
  return settings.Values.IdleDelay.value_or(settings.IdleDelayMilliseconds);
}

double IdleDelaySecondsOf(const TEstimateSettings& settings) {
  const double milliseconds = IdleDelayMillisecondsOf(settings);
  // The kNoIdleDelay marker maps to no wait at all; grbl's 25 ms default gives 0.025 s.
  return milliseconds == kNoIdleDelay ? 0 : milliseconds / kMillisecondsPerSecond;
}

// The user's values over the program's over the defaults.
TMotionLimits LimitsOf(const TEstimateSettings& settings, const TEstimateValues& program,
                       const std::optional<double>& programMoveAcceleration) {
  const TEstimateValues& user = settings.Values;
  // Each field is the user's where given, else the program's, else empty.
  const TEstimateValues values = Overlay(program, user);
  TMotionLimits limits;
  for (std::size_t i = 0; i < 3; ++i) {
    // An axis value that neither the user nor the program gave keeps TMotionLimits' default.
    limits.Acceleration[i] = values.Acceleration[i].value_or(limits.Acceleration[i]);
    limits.MaxRate[i] = values.MaxRate[i].value_or(limits.MaxRate[i]);
  }
  limits.JunctionDeviation = values.JunctionDeviation.value_or(limits.JunctionDeviation);
  // An acceleration the user gives replaces the program's M204 too.
  const bool userAcceleration = user.Acceleration[0] || user.Acceleration[1] || user.Acceleration[2];
  // M204 therefore reaches the planner only while the user names no acceleration on any axis; one
  // axis given is enough to drop it.
  if (!userAcceleration) limits.MoveAcceleration = programMoveAcceleration;
  limits.IdleDelaySeconds = IdleDelaySecondsOf(settings);
  return limits;
}

}  // namespace

TEstimateSettings EstimateSettingsOf(const TParameterFields& fields) {
  TEstimateSettings settings;
  settings.Values = EstimateValuesOf(fields);
  // Parsing the controller throws before any settings are returned, so a bad "Steuerung:" yields
  // nothing half set.
  SetFirmwareTiming(settings, ParseController(fields.Controller, kControllerKeyName));
  return settings;
}

void SetFirmwareTiming(TEstimateSettings& settings, TController controller) {
  const TFirmwareTiming& timing = ProfileOf(controller).Timing;
  settings.DwellUnit = timing.DwellInSeconds ? TDwellUnit::Seconds : TDwellUnit::Milliseconds;
  settings.RapidRate = timing.RapidAtMaximumRate ? TRapidRate::MaximumRate : TRapidRate::ProgrammedFeed;
  settings.IdleDelayMilliseconds = timing.IdleDelayMilliseconds;
  // The controller is also written into the replay options, so the replay works under the same
  // profile.
  settings.Replay.Controller = controller;
}

// Both planners start from the user's values alone, since no program line has been read yet;
// withoutStops_ is declared after withStops_, so it can copy the first planner's limits here.
TEstimateSink::TEstimateSink(const TEstimateSettings& settings)
    : settings_(settings),
      withStops_(LimitsOf(settings, {}, std::nullopt), settings.BufferSlots),
      withoutStops_(settings.TimeWithoutForcedStops ? std::optional<TMotionPlanner>(std::in_place, withStops_.Limits(),
                                                                                     settings.BufferSlots)
                                                   : std::nullopt) {}

void TEstimateSink::Move(const TReplayMove& move) {
  RefuseFeedBelowZero(move);
  // The planner starts every move where the replay's move starts, so the
  // length it returns is the move's.
  const TMotionPoint target = PointOf(move.To);
  // G0 runs at the maximum rates on a profile that ignores its F, and on any profile while no
  // positive F is in force; a G0 at F600 on ProgrammedFeed is timed at 600 mm/min.
  const bool atMaximumRate = move.Rapid && (settings_.RapidRate == TRapidRate::MaximumRate || move.Feed <= 0);
  const double millimetres = atMaximumRate ? withStops_.RapidTo(target) : withStops_.MoveTo(target, move.Feed);
  // Coordinates near the largest doubles: the length overflows.
  if (!std::isfinite(millimetres)) RefuseLine(move.LineNumber, "die Bewegung ist zu lang für eine Zeitschätzung");
  // A move with no positive feed adds nothing to the feed-only sum; 10 mm at F600 adds 10 / (600 /
  // 60) = 1 s.
  if (move.Feed > 0) feedOnlySeconds_ += millimetres / (move.Feed / kSecondsPerMinute);
  if (withoutStops_) {
    // The second planner gets the same move by the same rule, so the two differ only in the forced
    // stops.
    if (atMaximumRate) withoutStops_->RapidTo(target);
    else withoutStops_->MoveTo(target, move.Feed);
  }
}

void TEstimateSink::Dwell(double p, std::uint64_t lineNumber) {
  // A NaN or infinite P is refused with the same message as a negative one.
  if (!std::isfinite(p) || p < 0) RefuseLine(lineNumber, "G4 mit negativer Wartezeit");
  // G4 P500 is 0.5 s when P counts milliseconds and 500 s when it counts seconds.
  const double seconds = settings_.DwellUnit == TDwellUnit::Seconds ? p : p / kMillisecondsPerSecond;
  withStops_.Dwell(seconds);
  if (withoutStops_) withoutStops_->Dwell(seconds);
  feedOnlySeconds_ += seconds;
}

// Only the stopping planner stops, and that gap is what WithoutForcedStopsSeconds shows.
void TEstimateSink::Synchronize(std::uint64_t /*lineNumber*/) { withStops_.ForcedStop(); }

void TEstimateSink::Home(std::uint64_t /*lineNumber*/) {
  // Both planners are placed at a default-constructed point, so the next move's length is measured
  // from there.
  withStops_.Reposition({});
  if (withoutStops_) withoutStops_->Reposition({});
}

void TEstimateSink::MaxAcceleration(std::optional<double> x, std::optional<double> y, std::uint64_t lineNumber) {
  // X is checked and stored before Y, and an axis the line leaves out keeps its earlier value.
  if (x) program_.Acceleration[0] = ProgramValue(*x, lineNumber, "M201 X");
  if (y) program_.Acceleration[1] = ProgramValue(*y, lineNumber, "M201 Y");
  ApplyLimits();
}

void TEstimateSink::DefaultAcceleration(double acceleration, std::uint64_t lineNumber) {
  programMoveAcceleration_ = ProgramValue(acceleration, lineNumber, "M204");
  ApplyLimits();
}

void TEstimateSink::ApplyLimits() {
  // The limits are rebuilt whole rather than patched, so the user's values stay on top after every
  // program command.
  const TMotionLimits limits = LimitsOf(settings_, program_, programMoveAcceleration_);
  withStops_.SetLimits(limits);
  if (withoutStops_) withoutStops_->SetLimits(limits);
}

TProgramEstimate TEstimateSink::Finish(const TReplayCounts& counts) {
  TProgramEstimate estimate;
  // Finish brings the planner to rest, so the time includes the final deceleration.
  estimate.Time = withStops_.Finish();
  if (withoutStops_) estimate.WithoutForcedStopsSeconds = withoutStops_->Finish().Seconds;
  estimate.FeedOnlySeconds = feedOnlySeconds_;
  estimate.Limits = withStops_.Limits();
  const TEstimateValues given = Overlay(program_, settings_.Values);
  for (std::size_t i = 0; i < 3; ++i) {
    // A value counts as assumed when neither the user nor the program gave it, so TMotionLimits'
    // default is in force.
    estimate.Assumed.Acceleration[i] = !given.Acceleration[i];
    estimate.Assumed.MaxRate[i] = !given.MaxRate[i];
  }
  estimate.Assumed.JunctionDeviation = !given.JunctionDeviation;
  // An idle delay is flagged as assumed only when the profile waits at all; a profile with no wait
  // is not flagged.
  estimate.Assumed.IdleDelay = !given.IdleDelay && settings_.IdleDelayMilliseconds > 0;
  estimate.Counts = counts;
  return estimate;
}

TProgramEstimate EstimateGCode(std::string_view program, const TEstimateSettings& settings) {
  TEstimateSink sink(settings);
  const TReplayCounts counts = ReplayGCode(program, sink, settings.Replay);
  return sink.Finish(counts);
}

TProgramEstimate EstimateGCodeFile(const std::string& path, const TEstimateSettings& settings) {
  TEstimateSink sink(settings);
  const TReplayCounts counts = ReplayGCodeFile(path, sink, settings.Replay);
  return sink.Finish(counts);
}

// The file is read once: a pipe cannot be read again after its header.
TProgramEstimate EstimateGCodeFileByItsStart(const std::string& path, const TSettingsOfProgram& settingsOf) {
  // Both stay empty until the first piece arrives, because the settings depend on its bytes.
  std::optional<TEstimateSink> sink;
  std::optional<TReplayStream> replay;
  const auto start = [&](std::string_view firstBytes) {
    const TEstimateSettings settings = settingsOf(firstBytes);
    // The sink is built before the replay, because the replay is constructed on it.
    sink.emplace(settings);
    replay.emplace(*sink, settings.Replay);
  };
  ReadFileInPieces(path, [&](std::string_view piece) {
    // Only the first piece chooses the settings; later pieces go straight into the replay.
    if (!replay) start(piece);
    replay->Feed(piece);
  });
  // An empty file hands over no piece, so the settings are chosen on empty bytes and Finish still
  // has a sink and a replay.
  if (!replay) start({});
  const TReplayCounts counts = replay->Finish();
  return sink->Finish(counts);
}

}  // namespace leiterbahn

#include "machine/burn_rule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "job/tool_switches.h"

namespace leiterbahn {

namespace {

bool LaserOn(TController controller, const TToolState& tool) {
  if (tool.Spindle == TSpindle::Off) return false;
  if (tool.PowerSet) return tool.Power > 0;
  return controller == TController::Classic || controller == TController::Marlin;
}

bool BurnsOnRapid(TController controller) { return controller == TController::LinuxCnc; }

// The fractions t of the move from z0 to z1 whose depth lies in [low, high).
TWorkedPart DepthBetween(const TToolHeights& heights, double z0, double z1, double low, double high) {
  const double d0 = heights.Depth(z0), d1 = heights.Depth(z1);
  low -= TToolHeights::kTolerance;
  high -= TToolHeights::kTolerance;
  if (d0 == d1) return {d0 >= low && d0 < high, 0, 1};
  // d(t) = d0 + (d1 - d0) t
  double a = (low - d0) / (d1 - d0), b = (high - d0) / (d1 - d0);
  if (a > b) std::swap(a, b);
  const double begin = std::max(0.0, a), end = std::min(1.0, b);
  // Only touching a height at one end is no way through it.
  return {(end - begin) * std::fabs(d1 - d0) > 2 * TToolHeights::kTolerance, begin, end};
}

TWorkedPart ByHeight(const TToolHeights& heights, bool laserOn, double fromZ, double toZ, bool alongZOnly) {
  if (alongZOnly && !(laserOn && heights.Depth(fromZ) >= heights.Depth(heights.Laser))) return {};
  constexpr double kBeyond = std::numeric_limits<double>::infinity();
  const double working = heights.Depth(heights.Working), laser = heights.Depth(heights.Laser);
  // At the laser's height the laser works where it is on: with it, the
  // tool works from the working height on.
  return DepthBetween(heights, fromZ, toZ, working, laserOn ? kBeyond : laser);
}

// The laser's height at the job's Z offset, where it lies beyond the working
// height; an offset that is no number leaves none.
void WithLaserHeight(TToolHeights& heights, const std::string& offset) {
  double laser = 0;
  const auto [end, error] = std::from_chars(offset.data(), offset.data() + offset.size(), laser);
  if (error == std::errc() && end == offset.data() + offset.size() && heights.Depth(laser) > heights.Depth(heights.Working))
    heights.Laser = laser;
}

}  // namespace

TWorkedPart WorkedPartOf(const TBurnRule& rule, const TToolState& tool, const TMoveHeights& move) {
  const bool laserOn = LaserOn(rule.Controller, tool) && (!move.Rapid || BurnsOnRapid(rule.Controller));
  if (rule.ZFeed) return ByHeight(*rule.ZFeed, laserOn, move.FromZ, move.ToZ, move.AlongZOnly);
  return {laserOn, 0, 1};
}

TProgramEndAction ProgramEndActionOf(TController controller) {
  switch (controller) {
    case TController::Grbl: return TProgramEndAction::ToolOff;
    case TController::LinuxCnc: return TProgramEndAction::Stop;
    case TController::Classic:
    case TController::Marlin: return TProgramEndAction::None;
  }
  return TProgramEndAction::None;
}

bool PercentEndsProgram(TController controller) { return controller == TController::LinuxCnc; }

TBurnRule BurnRuleOf(const TGCodeJob& job, const TControllerSettings& settings) {
  TBurnRule rule;
  rule.Controller = settings.Controller;
  if (job.ToolMode == kToolModeZFeed) rule.ZFeed = ZFeedHeightsOf(settings.Mill);
  if (rule.ZFeed && !settings.Mill) WithLaserHeight(*rule.ZFeed, job.OffsetZText);
  return rule;
}

TBurnRule BurnRuleOf(const TGCodeJob& job) {
  try {
    return BurnRuleOf(job, ControllerSettingsOf(job));
  } catch (const EControllerValueError&) {
  }
  TBurnRule rule;
  try {
    rule.Controller = ParseController(job.ControllerText, kControllerKeyName);
  } catch (const EControllerValueError&) {
    rule.Controller = TController::Classic;
  }
  if (job.ToolMode == kToolModeZFeed) rule.ZFeed = kZFeedHeights;
  if (rule.ZFeed) WithLaserHeight(*rule.ZFeed, job.OffsetZText);
  return rule;
}

}  // namespace leiterbahn

// The heights of a Z-feed tool: where it stands free of the work and where
// it works, as the programs write them and as the checks read them. The
// classic program works the copper at Z0.05 and stands free at Z0, working
// at and above its working height; a profile's Z mode mills (mill_values.h):
// it cuts at the cut depth below the surface and travels at the safe height
// above it, working at and below the cut depth. The height of the laser:
// the classic program goes to the job's Z offset after homing ("Z-Offset:",
// Z20 in the demo's file) and burns the outline there with the laser (M3),
// in Z-feed mode too; a mill has no laser. The classic writers take their
// Z texts from here, the mill's from its values, and the replay its rule
// of where the tool works (machine/burn_rule.h) from ZFeedHeightsOf, so
// the rule and the programs cannot part.
//
//   const TToolHeights heights = kZFeedHeights;
//   "G01 Z" + std::string(heights.WorkingText)      // "G01 Z0.05"
//   heights.Depth(0.1) >= heights.Depth(heights.Working)   // true: past the working height
//   ZFeedHeightsOf(mill).Depth(-0.1) >= ZFeedHeightsOf(mill).Depth(-0.05)   // true: below the cut depth
#pragma once

#include <limits>
#include <optional>
#include <string_view>

#include "job/mill_values.h"

namespace leiterbahn {

struct TToolHeights {
  double Free = 0;       // mm: the tool clear of the work
  double Working = 0;    // mm: the tool in the work
  // mm: the laser's height, at and beyond which the laser's switches count;
  // none (infinitely far beyond the working height, seen from the free
  // height) unless a job sets it.
  double Laser = std::numeric_limits<double>::infinity();
  std::string_view FreeText;     // as the classic programs write them; a mill's
  std::string_view WorkingText;  // are its values' (MillNumberText)

  // How far z lies from the free height towards the working height.
  double Depth(double z) const { return Working >= Free ? z - Free : Free - z; }

  // Below the 0.01 mm the programs write, far above a double's rounding.
  static constexpr double kTolerance = 1e-9;
};

// The classic program's heights: copper at Z0.05, free at Z0.
inline constexpr TToolHeights kZFeedHeights{0, 0.05, std::numeric_limits<double>::infinity(), "0", "0.05"};

// The heights a Z-feed program works by: a mill's (free at its safe height,
// working at its cut depth, no laser), else the classic program's.
inline TToolHeights ZFeedHeightsOf(const std::optional<TMillValues>& mill) {
  if (!mill) return kZFeedHeights;
  // No laser: its height infinitely far below, past every depth.
  return {mill->SafeHeight, mill->CutDepth, -std::numeric_limits<double>::infinity(), {}, {}};
}

}  // namespace leiterbahn

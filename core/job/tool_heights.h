// The heights of a Z-feed tool: where it stands free of the work and where
// it works, as the programs write them and as the checks read them, and
// the height of the laser: the programs go to the job's Z offset after
// homing ("Z-Offset:", Z20 in the demo's file) and burn the outline there
// with the laser (M3), in Z-feed mode too. The
// writers take their Z texts from here and the replay its rule of where
// the tool works (machine/burn_rule.h), so a change of the heights (a cut
// below the surface, a safe height above it) is made in this one place.
//
//   const TToolHeights heights = kZFeedHeights;
//   "G01 Z" + std::string(heights.WorkingText)      // "G01 Z0.05"
//   heights.Depth(0.1) >= heights.Depth(heights.Working)   // true: past the working height
#pragma once

#include <limits>
#include <string_view>

namespace leiterbahn {

struct TToolHeights {
  double Free = 0;       // mm: the tool clear of the work
  double Working = 0;    // mm: the tool in the work
  // mm: the laser's height, at and beyond which the laser's switches count;
  // none (infinitely far) unless a job sets it beyond the working height.
  double Laser = std::numeric_limits<double>::infinity();
  std::string_view FreeText;     // as the programs write them
  std::string_view WorkingText;

  // How far z lies from the free height towards the working height.
  double Depth(double z) const { return Working >= Free ? z - Free : Free - z; }

  // Below the 0.01 mm the programs write, far above a double's rounding.
  static constexpr double kTolerance = 1e-9;
};

// The classic program's heights, which every profile writes in Z-feed mode:
// copper at Z0.05, free at Z0.
inline constexpr TToolHeights kZFeedHeights{0, 0.05, std::numeric_limits<double>::infinity(), "0", "0.05"};

}  // namespace leiterbahn

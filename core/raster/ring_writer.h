// The ring block: in place of the raster, the isolation rings around the
// copper (isolation/isolation_rings.h) worked one after the other, each a
// closed way of straight moves with three decimals, placed on the machine
// as the job's placement lays the picture (isolation/ring_placement.h).
// Between rings the tool travels by G0, switched off. How the tool is
// switched is the profile's:
//   - tool commands (the classic program): the copper command before each
//     ring, the free command after it, as the classic raster switches;
//   - inline power (grbl's laser mode, Marlin's inline mode): the S of
//     every move, S0 on the travels, so that no M3/M4/M5 and no S-only
//     line stops the planner between rings;
//   - Z feed: the tool goes down at the ring's start and up at its end by
//     the form's commands: the classic program's at the Z feed ("G01
//     Z0.05", "G01 Z0", as its Z-feed raster's heights), a profile's those
//     of its mill (job/mill_values.h: down to the cut depth, up to the
//     safe height).
// The rings are planned before the program's file is opened: copper that
// the beam cannot part (isolation/narrow_gaps.h) refuses the run there,
// naming each pair, unless the job accepts it.
//
//   const std::optional<TRingPlan> plan = PlanRings(job, v);   // nothing without "Isolation:"
//   if (plan) WriteRings(out, job, *plan, ToolFormOf(job, settings, v), progress);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "isolation/isolation_rings.h"
#include "isolation/narrow_gaps.h"
#include "job/gcode_job.h"
#include "job/tool_switches.h"
#include "job/isolation_values.h"
#include "raster/program_output.h"

namespace leiterbahn {

// Copper closer than the beam, refused before the file is opened.
class ENarrowGapsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TRingPlan {
  TIsolationValues Values;
  std::vector<TIsolationRing> Rings;  // machine mm, in working order
  std::int32_t Regions = 0;           // copper regions of the picture
  std::vector<TNarrowGap> NarrowGaps; // the pairs the beam cannot part, when the job accepts them
};

// The job's rings, or nothing when its "Isolation:" asks for none. Throws
// EControllerValueError for a bad isolation value and ENarrowGapsError for
// copper the beam cannot part, unless the job accepts it.
std::optional<TRingPlan> PlanRings(const TGCodeJob& job, const TGCodeValues& v);

// progress(n) at n = 1 ... Height as the rings are written, as the raster
// reports its lines.
// The tool is switched as `tool` says (tool_switches.h), with its values.
void WriteRings(TProgramOutput& out, const TGCodeJob& job, const TRingPlan& plan, const TToolForm& tool,
                const TGCodeProgress& progress);

}  // namespace leiterbahn

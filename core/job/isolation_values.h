// The isolation values of a job: how many rings to burn or mill around each
// copper region in place of the raster ("Isolation:", 0 keeps the raster),
// the beam's or tool's width ("Strahlbreite:", mm) and the milling direction
// ("Fraesrichtung:" gegenlauf, the default, conventional milling; or
// gleichlauf, climb milling). The values come as texts from "Parameter.ini"
// or the converter's options; this header reads them and names a bad one
// in German (EControllerValueError, as the controller's values).
//
//   const TIsolationValues iso = IsolationValuesOf(job);   // "Isolation: 2", "Strahlbreite: 0.1"
//   if (iso.Rings > 0) ... iso.Beam == 0.1, iso.Climb == false ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "job/gcode_job.h"

namespace leiterbahn {

inline constexpr const char* kIsolationKeyName = "Isolation:";
inline constexpr const char* kBeamKeyName = "Strahlbreite:";
inline constexpr const char* kMillDirectionKeyName = "Fraesrichtung:";

// More rings than this burn a board's free area nearly whole: the raster does that better.
inline constexpr std::int32_t kMaxIsolationRings = 20;
// A beam of 0.1 mm, a usual diode laser's spot; a V-bit's tip is wider.
inline constexpr double kDefaultBeamMm = 0.1;
// A beam beyond this is no PCB tool.
inline constexpr double kMaxBeamMm = 10;

struct TIsolationValues {
  std::int32_t Rings = 0;  // 0: the raster, as without the key
  double Beam = kDefaultBeamMm;
  bool Climb = false;      // climb milling; conventional by default
  bool AcceptNarrowGaps = false;

  bool Any() const { return Rings > 0; }
};

// Each reads one value; `name` is what the message calls it ("Isolation:"
// or "--isolation"). Blanks around a value are ignored; an empty text is
// the default.
std::int32_t ParseIsolationRings(std::string_view text, std::string_view name);  // 0 ... kMaxIsolationRings
double ParseBeam(std::string_view text, std::string_view name);                    // above 0, up to kMaxBeamMm
bool ParseMillDirection(std::string_view text, std::string_view name);           // true: gleichlauf

// The job's values, named by their keys.
TIsolationValues IsolationValuesOf(const TGCodeJob& job);

// Whether the job asks for rings; false also for a bad value, which the run refuses.
bool AsksForRings(const TGCodeJob& job);

// A Z tool's way down at a ring's start and up at its end, at the Z feed:
// the heights of the Z-feed raster's copper and free commands.
std::string RingPlungeCommand(const TGCodeValues& v);
std::string RingLiftCommand(const TGCodeValues& v);

}  // namespace leiterbahn

/*
 * Builds a job's TPlacement from its controller profile's kind, the "Spiegeln:" switch, the X and
 * Y offsets as whole numbers, the pitches and the picture size.
 */
#include "job/placement.h"

#include "io/number_text.h"
#include "job/controller_profile.h"

namespace leiterbahn {

TPlacement PlacementOf(const TGCodeJob& job) {
  const TController controller = ParseController(job.ControllerText, kControllerKeyName);
  const bool mirror = ParseSwitch(job.MirrorText, kMirrorKeyName);
  const TPlacementKind kind = ProfileOf(controller).Placement;
  // Only a profile lays the board upright, so a mirror is refused for the classic placement.
  if (mirror && kind == TPlacementKind::Classic)
    throw EControllerValueError(
        "\"Spiegeln: ja\" gilt nur mit einem Steuerungsprofil (\"Steuerung:\"), nicht für das klassische Programm");
  return TPlacement(kind, mirror, IntegerValue(job.OffsetXText), IntegerValue(job.OffsetYText), job.PitchX, job.PitchY,
                    job.Width, job.Height);
}

}  // namespace leiterbahn

/*
 * Builds a mill's command lines once from its values and writes its blocks: the lift to the safe
 * height, the frame traced at that height, and the spindle start. The profile decides whether the
 * spin-up dwell is in seconds or milliseconds.
 */
#include "raster/mill_form.h"

#include <cmath>

namespace leiterbahn {

namespace {

std::string SpinUpLine(double seconds, bool inSeconds) {
  // Zero or negative spin-up time gives an empty line, which WriteSpindleStart then skips.
  if (seconds <= 0) return {};
  // For milliseconds the seconds are scaled and rounded, so 2 s gives P2000 and 1.5 s gives P1500.
  const std::string p = inSeconds ? MillNumberText(seconds) : std::to_string(std::llround(seconds * 1000));
  return "G4 P" + p + "  ;Anlaufzeit der Spindel";
}

}  // namespace

TMillForm MillFormOf(const TMillValues& values, const TGCodeValues& v, TController controller) {
  TMillForm mill;
  mill.Values = values;
  mill.Plunge = PlungeCommand(mill.Values, v.FeedZ);
  mill.Lift = LiftCommand(mill.Values);
  mill.SpindleOn = "M3 S" + mill.Values.SpindleSpeed;
  // DwellInSeconds of the controller's profile picks the dwell unit passed to SpinUpLine.
  mill.SpinUp = SpinUpLine(mill.Values.SpinUpSeconds, ProfileOf(controller).Timing.DwellInSeconds);
  return mill;
}

void WriteSafeHeight(TProgramOutput& out, const TMillForm& mill) {
  out.WriteLine(mill.Lift + "  ;Sicherheitshoehe");
}

void WriteTracedOutline(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, const char* pause) {
  // Five corners close the frame: lower left, lower right, upper right, upper left, and back to
  // the start, each visited by a G01 at the laser feed.
  const std::string* corners[][2] = {{&v.OutlineLeft, &v.OutlineBottom},
                                     {&v.OutlineRight, &v.OutlineBottom},
                                     {&v.OutlineRight, &v.OutlineTop},
                                     {&v.OutlineLeft, &v.OutlineTop},
                                     {&v.OutlineLeft, &v.OutlineBottom}};
  out.WriteLine("; Umriss in der Sicherheitshoehe, die Spindel steht");
  for (const auto& [x, y] : corners) out.WriteLine("G01 X" + *x + " Y" + *y + " F" + v.FeedLaser);
  if (job.PauseAfterOutline) out.WriteLine(pause);
  out.WriteLine("");
}

void WriteSpindleStart(TProgramOutput& out, const TMillForm& mill) {
  out.WriteLine(mill.SpindleOn + "  ;Spindel ein");
  if (!mill.SpinUp.empty()) out.WriteLine(mill.SpinUp);
  out.WriteLine("");
}

}  // namespace leiterbahn

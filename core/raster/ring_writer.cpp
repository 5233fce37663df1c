/*
 * Turns a job's isolation settings into G-code rings around the picture's copper, planning first
 * and writing second. PlanRings works on the picture classified at the job's threshold: it counts
 * the copper regions, refuses gaps narrower than the beam unless the job accepts them, and maps
 * the planned rings into machine millimetres. WriteRings reads only that plan. TRingWriter writes
 * a block comment, then each ring as a G0 travel and closed G1 moves, with the tool switched as
 * the form says and progress spread over the job's height.
 */
#include "raster/ring_writer.h"

#include <string_view>

#include "io/number_text.h"
#include "isolation/copper_regions.h"
#include "isolation/isolation_texts.h"
#include "isolation/ring_placement.h"
#include "job/placement.h"

namespace leiterbahn {

namespace {

// The listing of each narrow pair, followed by a fixed note that nothing was written and that
// --accept-narrow-gaps writes the rings anyway.
std::string RefusalText(const std::vector<TNarrowGap>& gaps, double beam, TPitches pitches) {
  return NarrowGapsText(gaps, beam, pitches) +
         "Nichts wurde geschrieben. Die Kupferflächen dort weiter auseinander legen oder eine kleinere "
         "Strahlbreite wählen; mit --accept-narrow-gaps schreibt der Konverter die Ringe trotzdem, und diese "
         "Paare bleiben verbunden";
}

// Where the tool stands when the ring block begins: at the outline's last
// corner, after homing at the origin, else at the offsets the header moved to.
TPicturePoint StartOnMachine(const TGCodeJob& job, const TGCodeValues& v) {
  // With an outline the tool stands 2 mm short of the offsets in both axes, for example Xo 10, Yo
  // 20 gives (8, 18).
  if (job.Outline) return {v.Xo - 2.0, v.Yo - 2.0};
  if (job.Homing) return {0, 0};
  return {static_cast<double>(v.Xo), static_cast<double>(v.Yo)};
}

class TRingWriter {
 public:
  // With inline power every cut carries " S<Power>" and every travel " S0". The laser feed goes
  // only on a ring's first written cut, since the G1 feed stays in force. on_ and off_ are the
  // plunge and lift for Z feed, the tool commands for Commands, and empty otherwise.
  TRingWriter(TProgramOutput& out, const TGCodeJob& job, const TGCodeValues& v, const TRingPlan& plan,
              const TToolForm& form)
      : out_(out),
        job_(job),
        plan_(plan),
        form_(form),
        power_(form.Switching == TToolSwitching::InlinePower ? " S" + form.Power : ""),
        travelSuffix_((form.Switching == TToolSwitching::InlinePower ? " S0 F" : " F") + v.FeedRapid + "\r\n"),
        firstCutSuffix_(power_ + " F" + v.FeedLaser + "\r\n"),
        cutSuffix_(power_ + "\r\n"),
        on_(OnCommand(form, v)),
        off_(OffCommand(form, v)) {}

  void Write(const TGCodeProgress& progress) {
    WriteBlockComment();
    const std::int64_t lines = job_.Height;
    const std::int64_t rings = static_cast<std::int64_t>(plan_.Rings.size());
    std::int32_t reported = 0;
    auto reportUpTo = [&](std::int64_t line) {
      while (reported < line) {
        ++reported;
        if (progress) progress(reported);
      }
    };
    if (lines > 0) reportUpTo(1);
    for (std::int64_t i = 0; i < rings; ++i) {
      WriteRing(plan_.Rings[static_cast<std::size_t>(i)]);
      // Progress grows in proportion to the rings done: with Height 100 and 3 rings, the reports
      // reach 33, 66 and then 100. Each number from 1 to Height is reported once, in order, even
      // with no rings. The 64-bit product (i + 1) * lines cannot overflow.
      reportUpTo((i + 1) * lines / rings);
    }
    reportUpTo(lines);
    out_.WriteLine("");
  }

 private:
  static std::string OnCommand(const TToolForm& form, const TGCodeValues& v) {
    if (form.Switching == TToolSwitching::ZFeed) return form.Plunge;
    return form.Switching == TToolSwitching::Commands ? v.CopperCommand : std::string();
  }
  static std::string OffCommand(const TToolForm& form, const TGCodeValues& v) {
    if (form.Switching == TToolSwitching::ZFeed) return form.Lift;
    return form.Switching == TToolSwitching::Commands ? v.FreeCommand : std::string();
  }

  void WriteBlockComment() {
    const TIsolationValues& values = plan_.Values;
    std::string comment = "; Isolation: " + std::to_string(values.Rings) + (values.Rings == 1 ? " Ring" : " Ringe") +
                          " um " + std::to_string(plan_.Regions) +
                          (plan_.Regions == 1 ? " Kupferfläche" : " Kupferflächen") + ", Strahlbreite " +
                          MmText(values.Beam) + " mm";
    if (form_.Switching == TToolSwitching::ZFeed) comment += values.Climb ? ", gleichlauf" : ", gegenlauf";
    out_.WriteLine(comment);
  }

  // Travel with the tool off to the ring's first point, the tool on, the
  // ring's moves back to that point, the tool off.
  void WriteRing(const TIsolationRing& ring) {
    // A ring without points writes nothing, not even the travel or the switching.
    if (ring.Points.empty()) return;
    MoveTo("G00", ring.Points.front(), travelSuffix_);
    if (form_.Switching != TToolSwitching::InlinePower) out_.WriteLine(on_);
    bool first = true;
    // i runs up to size so that i % size wraps to 0, and the last move returns to the first point,
    // closing the ring.
    for (std::size_t i = 1; i <= ring.Points.size(); ++i) {
      const TPicturePoint& point = ring.Points[i % ring.Points.size()];
      // first stays true while MoveTo skips a move, so the feed lands on the first cut actually
      // written.
      if (MoveTo("G01", point, first ? firstCutSuffix_ : cutSuffix_)) first = false;
    }
    if (form_.Switching != TToolSwitching::InlinePower) out_.WriteLine(off_);
  }

  // Writes "<code> X<x> Y<y><suffix>" unless the point rounds to where the
  // tool stands; returns whether it wrote.
  bool MoveTo(std::string_view code, TPicturePoint point, const std::string& suffix) {
    char x[kFormatFixedMaxLength], y[kFormatFixedMaxLength];
    // Positions are compared as three-decimal text, so 1.2341 and 1.2344 both give "1.234" and
    // count as the same place.
    const std::string_view xText(x, FormatFixedTo(x, point.X, 3, '.'));
    const std::string_view yText(y, FormatFixedTo(y, point.Y, 3, '.'));
    // Only a repeated G01 is dropped; a G00 is written even when it goes nowhere.
    if (xText == lastX_ && yText == lastY_ && code == "G01") return false;
    lastX_.assign(xText);
    lastY_.assign(yText);
    line_.assign(code);
    line_.append(" X").append(xText).append(" Y").append(yText).append(suffix);
    out_.Write(line_);
    return true;
  }

  TProgramOutput& out_;
  const TGCodeJob& job_;
  const TRingPlan& plan_;
  const TToolForm& form_;
  const std::string power_;
  const std::string travelSuffix_;
  const std::string firstCutSuffix_;
  const std::string cutSuffix_;
  const std::string on_;
  const std::string off_;
  std::string lastX_, lastY_;  // the position as written
  std::string line_;           // reused from move to move
};

}  // namespace

std::optional<TRingPlan> PlanRings(const TGCodeJob& job, const TGCodeValues& v) {
  TRingPlan plan;
  plan.Values = IsolationValuesOf(job);
  if (!plan.Values.Any()) return std::nullopt;
  const std::shared_ptr<const TClassedPicture> classes = job.Picture.ClassesAt(IntegerValue(job.ThresholdText));
  const TPitches pitches{job.PitchX, job.PitchY};
  const TCopperRegions regions = TCopperRegions::Of(*classes);
  plan.Regions = regions.Count();
  plan.NarrowGaps = NarrowGaps(regions, pitches, plan.Values.Beam);
  // Thrown before any ring is built, so nothing reaches the output.
  if (!plan.NarrowGaps.empty() && !plan.Values.AcceptNarrowGaps)
    throw ENarrowGapsError(RefusalText(plan.NarrowGaps, plan.Values.Beam, pitches));
  const TPlacement placement = PlacementOf(job);
  TIsolationSettings settings;
  settings.Rings = plan.Values.Rings;
  settings.Beam = plan.Values.Beam;
  settings.Pitches = pitches;
  settings.Direction = plan.Values.Climb ? TMillingDirection::Climb : TMillingDirection::Conventional;
  // The tool's machine position goes into picture coordinates as the rings' start, and the planned
  // rings come back into machine millimetres through the opposite mapping.
  settings.Start = MachineToPictureOf(placement).Apply(StartOnMachine(job, v));
  plan.Rings = MappedToMachine(IsolationRings(*classes, regions, settings), PictureToMachineOf(placement));
  return plan;
}

void WriteRings(TProgramOutput& out, const TGCodeJob& job, const TRingPlan& plan, const TToolForm& tool,
                const TGCodeProgress& progress) {
  // Feeds and commands come from tool.Values.
  TRingWriter(out, job, tool.Values, plan, tool).Write(progress);
}

}  // namespace leiterbahn

#include "machine/ring_verify.h"

#include <vector>

#include "io/number_text.h"
#include "isolation/copper_regions.h"
#include "isolation/isolation_texts.h"
#include "isolation/ring_placement.h"
#include "job/isolation_values.h"
#include "job/placement.h"

namespace leiterbahn {

namespace {

// The working moves as stripes on the picture, in picture mm, proven as
// they come; the outline's are the program's own.
class TStripeCheck final : public TReplaySink {
 public:
  TStripeCheck(const TPictureToMachine& toPicture, std::optional<TOutlinePath> outline, TIsolationCheck& check)
      : toPicture_(toPicture), outline_(outline), check_(check) {}

  void Move(const TReplayMove& move) override {
    if (!move.Working || (outline_ && OnOutline(*outline_, move))) return;
    check_.Add({toPicture_.Apply({move.WorkFrom.X, move.WorkFrom.Y}), toPicture_.Apply({move.WorkTo.X, move.WorkTo.Y})});
  }

 private:
  const TPictureToMachine toPicture_;
  const std::optional<TOutlinePath> outline_;
  TIsolationCheck& check_;
};

TPitches PitchesOf(const TGCodeJob& job) { return {job.PitchX, job.PitchY}; }

std::string CountText(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

TRingCheck VerifyRings(const TReplayRun& replay, const TGCodeJob& job) {
  const TIsolationValues values = IsolationValuesOf(job);
  const TCopperRegions regions = TCopperRegions::Of(*job.Picture.ClassesAt(IntegerValue(job.ThresholdText)));
  // The rings reach Rings beams from the copper; the margin is the raster check's.
  const TProofMargin margin{MarginCells(job.PitchX), MarginCells(job.PitchY), values.Rings * values.Beam};
  TIsolationCheck proof(regions, values.Beam, PitchesOf(job), margin);
  TStripeCheck stripes(MachineToPictureOf(PlacementOf(job)), OutlinePathOf(job), proof);
  TRingCheck check;
  check.Counts = replay(stripes);
  check.Regions = regions.Count();
  check.Proof = proof.Finish();
  return check;
}

std::string RingCheckText(const TRingCheck& check, const TGCodeJob& job) {
  const TPitches pitches = PitchesOf(job);
  const TIsolationProof& proof = check.Proof;
  std::string text = "geprüft: " + CountText(static_cast<std::int64_t>(check.Counts.WorkedMoves), "Segment", "Segmente") +
                     ", " + CountText(check.Regions, "Kupferfläche", "Kupferflächen") + ", Strahlbreite " +
                     MmText(IsolationValuesOf(job).Beam) + " mm";
  const std::string end = ProgramEndText(check.Counts);
  if (proof.Isolated()) return text + ": volle Isolation, keine bearbeitete Kupferzelle\n" + end;

  text += ": " + CountText(proof.WorkedCopperCount, "bearbeitete Kupferzelle", "bearbeitete Kupferzellen") + ", " +
          CountText(proof.JoinedCount, "Paar", "Paare") + " von Kupferflächen nicht getrennt" +
          (proof.WorkedOutsideCount > 0
               ? ", " + CountText(proof.WorkedOutsideCount, "Zelle", "Zellen") + " außerhalb des Bildes bearbeitet"
               : "") +
          ":\n" + end;
  for (std::size_t i = 0; i < proof.WorkedCopper.size() && i < kMaxListed; ++i) {
    const TRegionCell cell = proof.WorkedCopper[i];
    text += "  Kupfer bearbeitet: " + PlaceText(pitches.CentreOf(cell.Column, cell.Row), pitches) + "\n";
  }
  if (proof.WorkedCopperCount > static_cast<std::int64_t>(kMaxListed))
    text += "  ... und " + std::to_string(proof.WorkedCopperCount - static_cast<std::int64_t>(kMaxListed)) +
            " weitere bearbeitete Kupferzellen\n";
  for (std::size_t i = 0; i < proof.WorkedOutside.size() && i < kMaxListed; ++i) {
    const TRegionCell cell = proof.WorkedOutside[i];
    text += "  außerhalb des Bildes bearbeitet: " + PlaceText(pitches.CentreOf(cell.Column, cell.Row), pitches) + "\n";
  }
  if (proof.WorkedOutsideCount > static_cast<std::int64_t>(kMaxListed))
    text += "  ... und " + std::to_string(proof.WorkedOutsideCount - static_cast<std::int64_t>(kMaxListed)) +
            " weitere Zellen außerhalb des Bildes\n";
  for (std::size_t i = 0; i < proof.Joined.size() && i < kMaxListed; ++i) {
    const TJoinedRegions& pair = proof.Joined[i];
    text += "  nicht getrennt: " + PlaceText(pair.FirstAt, pitches) + " und " + PlaceText(pair.SecondAt, pitches) +
            (pair.Gap ? ", Lücke " + FormatFixed(*pair.Gap, 3, '.') + " mm, enger als die Strahlbreite" : "") + "\n";
  }
  if (proof.JoinedCount > static_cast<std::int64_t>(kMaxListed))
    text += "  ... und " + std::to_string(proof.JoinedCount - static_cast<std::int64_t>(kMaxListed)) +
            " weitere Paare\n";
  return text;
}

}  // namespace leiterbahn

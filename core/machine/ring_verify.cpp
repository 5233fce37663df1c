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

// The working moves as stripes on the picture, in picture mm.
class TStripeCollector final : public TReplaySink {
 public:
  explicit TStripeCollector(const TPictureToMachine& toPicture) : toPicture_(toPicture) {}

  void Move(const TReplayMove& move) override {
    if (!move.Working) return;
    stripes.push_back({toPicture_.Apply({move.From.X, move.From.Y}), toPicture_.Apply({move.To.X, move.To.Y})});
  }

  std::vector<TStripe> stripes;

 private:
  const TPictureToMachine toPicture_;
};

TPitches PitchesOf(const TGCodeJob& job) { return {job.PitchX, job.PitchY}; }

std::string CountText(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

TRingCheck VerifyRings(const TReplayRun& replay, const TGCodeJob& job) {
  const double beam = IsolationValuesOf(job).Beam;
  TStripeCollector collector(MachineToPictureOf(PlacementOf(job)));
  TRingCheck check;
  check.Counts = replay(collector);
  const TCopperRegions regions = TCopperRegions::Of(*job.Picture.ClassesAt(IntegerValue(job.ThresholdText)));
  check.Regions = regions.Count();
  check.Proof = ProveIsolation(regions, collector.stripes, beam, PitchesOf(job));
  return check;
}

std::string RingCheckText(const TRingCheck& check, const TGCodeJob& job) {
  const TPitches pitches = PitchesOf(job);
  const TIsolationProof& proof = check.Proof;
  std::string text = "geprüft: " + CountText(static_cast<std::int64_t>(check.Counts.WorkedMoves), "Segment", "Segmente") +
                     ", " + CountText(check.Regions, "Kupferfläche", "Kupferflächen") + ", Strahlbreite " +
                     MmText(IsolationValuesOf(job).Beam) + " mm";
  if (proof.Isolated()) return text + ": volle Isolation, keine bearbeitete Kupferzelle\n";

  text += ": " + CountText(proof.WorkedCopperCount, "bearbeitete Kupferzelle", "bearbeitete Kupferzellen") + ", " +
          CountText(proof.JoinedCount, "Paar", "Paare") + " von Kupferflächen nicht getrennt:\n";
  for (std::size_t i = 0; i < proof.WorkedCopper.size() && i < kMaxListed; ++i) {
    const TRegionCell cell = proof.WorkedCopper[i];
    text += "  Kupfer bearbeitet: " + PlaceText(pitches.CentreOf(cell.Column, cell.Row), pitches) + "\n";
  }
  if (proof.WorkedCopperCount > static_cast<std::int64_t>(kMaxListed))
    text += "  ... und " + std::to_string(proof.WorkedCopperCount - static_cast<std::int64_t>(kMaxListed)) +
            " weitere bearbeitete Kupferzellen\n";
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

/*
 * Checks an isolation program by replaying it into a sink that takes each working move, outline
 * moves aside, back to picture millimetres and hands it to the isolation proof. When the proof
 * finds worked copper or cells worked outside the picture, the program is replayed a second time.
 * That run finds, for each listed cell, the line of the first working move whose beam stripe
 * reaches its centre. RingCheckText turns the counts, the findings and those lines into the
 * report, and the replay callable must allow running twice.
 */
#include "machine/ring_verify.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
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
    // Moves on the program's own outline are skipped, so only the rings are proven.
    if (!move.Working || (outline_ && OnOutline(*outline_, move))) return;
    // Only the worked part of the move, from WorkFrom to WorkTo, goes into the proof, each end
    // mapped on its own.
    check_.Add({toPicture_.Apply({move.WorkFrom.X, move.WorkFrom.Y}), toPicture_.Apply({move.WorkTo.X, move.WorkTo.Y})});
  }

 private:
  const TPictureToMachine toPicture_;
  const std::optional<TOutlinePath> outline_;
  TIsolationCheck& check_;
};

// The second replay: the line of the first working move whose stripe
// covers each listed cell's centre.
class TFindingLines final : public TReplaySink {
 public:
  // reach_ is half the beam plus 1e-6, so a centre lying just on the stripe's edge still counts
  // after rounding; a 0.2 mm beam gives 0.100001.
  TFindingLines(const TPictureToMachine& toPicture, std::optional<TOutlinePath> outline, double beam,
                std::vector<TPicturePoint> centres)
      : toPicture_(toPicture), outline_(outline), reach_(beam / 2 + 1e-6), centres_(std::move(centres)),
        lines(centres_.size(), 0) {}

  void Move(const TReplayMove& move) override {
    if (!move.Working || (outline_ && OnOutline(*outline_, move))) return;
    const TPicturePoint a = toPicture_.Apply({move.WorkFrom.X, move.WorkFrom.Y});
    const TPicturePoint b = toPicture_.Apply({move.WorkTo.X, move.WorkTo.Y});
    // An entry once filled is never overwritten, so each centre keeps the first line that reaches
    // it.
    for (std::size_t i = 0; i < centres_.size(); ++i)
      if (lines[i] == 0 && DistanceToWay(centres_[i], a, b) <= reach_) lines[i] = move.LineNumber;
  }

 private:
  static double DistanceToWay(TPicturePoint p, TPicturePoint a, TPicturePoint b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, squared = dx * dx + dy * dy;
    // The projection t is clamped to [0, 1], so a point past an end is measured to that end, and a
    // zero-length move is measured to a; for a=(0,0), b=(2,0), p=(3,1), t=1.5 becomes 1 and the
    // distance is hypot(1,1) ≈ 1.414.
    const double t = squared > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / squared, 0.0, 1.0) : 0.0;
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
  }

  const TPictureToMachine toPicture_;
  const std::optional<TOutlinePath> outline_;
  const double reach_;
  const std::vector<TPicturePoint> centres_;

 public:
  // This is public so VerifyRings can split it after the replay: the copper centres' lines come
  // first, then the outside ones.
  std::vector<std::uint64_t> lines;
};

TPitches PitchesOf(const TGCodeJob& job) { return {job.PitchX, job.PitchY}; }

std::vector<TPicturePoint> CentresOf(const std::vector<TRegionCell>& cells, TPitches pitches) {
  std::vector<TPicturePoint> centres;
  // Only the first kMaxListed cells get a centre, the same cells CellsText lists, so lines[i]
  // belongs to cells[i].
  for (std::size_t i = 0; i < cells.size() && i < kMaxListed; ++i)
    centres.push_back(pitches.CentreOf(cells[i].Column, cells[i].Row));
  return centres;
}

std::string LineText(const std::vector<std::uint64_t>& lines, std::size_t i) {
  // A 0, meaning no move was found, adds nothing to the text.
  return i < lines.size() && lines[i] != 0 ? ", G-Code-Zeile " + std::to_string(lines[i]) : "";
}

std::string CountText(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The first kMaxListed cells of a finding, a line each with its program line, and how many more.
std::string CellsText(const char* label, const std::vector<TRegionCell>& cells, std::int64_t count,
                      const std::vector<std::uint64_t>& lines, const char* more, TPitches pitches) {
  std::string text;
  for (std::size_t i = 0; i < cells.size() && i < kMaxListed; ++i)
    text += std::string("  ") + label + ": " + PlaceText(pitches.CentreOf(cells[i].Column, cells[i].Row), pitches) +
            LineText(lines, i) + "\n";
  // The count can exceed the listed cells, so a count of kMaxListed + 3 ends the listing with 3
  // more.
  if (count > static_cast<std::int64_t>(kMaxListed))
    text += "  ... und " + std::to_string(count - static_cast<std::int64_t>(kMaxListed)) + " weitere " + more + "\n";
  return text;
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
  // The first replay feeds every working move into the proof, and its counts are kept for the
  // report.
  check.Counts = replay(stripes);
  check.Regions = regions.Count();
  check.Proof = proof.Finish();
  // The second replay runs only when there are cells to place, so a clean proof costs one replay.
  if (!check.Proof.WorkedCopper.empty() || !check.Proof.WorkedOutside.empty()) {
    const TPitches pitches = PitchesOf(job);
    std::vector<TPicturePoint> centres = CentresOf(check.Proof.WorkedCopper, pitches);
    // copper marks where the outside centres begin, so one replay serves both kinds and its lines
    // are split at that index.
    const std::size_t copper = centres.size();
    const std::vector<TPicturePoint> outside = CentresOf(check.Proof.WorkedOutside, pitches);
    centres.insert(centres.end(), outside.begin(), outside.end());
    TFindingLines lines(MachineToPictureOf(PlacementOf(job)), OutlinePathOf(job), values.Beam, std::move(centres));
    replay(lines);
    check.WorkedCopperLines.assign(lines.lines.begin(), lines.lines.begin() + static_cast<std::ptrdiff_t>(copper));
    check.WorkedOutsideLines.assign(lines.lines.begin() + static_cast<std::ptrdiff_t>(copper), lines.lines.end());
  }
  return check;
}

std::string RingCheckText(const TRingCheck& check, const TGCodeJob& job) {
  const TPitches pitches = PitchesOf(job);
  const TIsolationProof& proof = check.Proof;
  std::string text = "geprüft: " + CountText(static_cast<std::int64_t>(check.Counts.WorkedMoves), "Segment", "Segmente") +
                     ", " + CountText(check.Regions, "Kupferfläche", "Kupferflächen") + ", Strahlbreite " +
                     MmText(IsolationValuesOf(job).Beam) + " mm";
  const std::string end = ProgramEndText(check.Counts);
  // An isolated program gets a single line plus the end text and no listing.
  if (proof.Isolated()) return text + ": volle Isolation, keine bearbeitete Kupferzelle\n" + end;

  // Otherwise the heading counts worked copper and pairs not parted, names outside cells only when
  // there are any, and the end text comes before the listings.
  text += ": " + CountText(proof.WorkedCopperCount, "bearbeitete Kupferzelle", "bearbeitete Kupferzellen") + ", " +
          CountText(proof.JoinedCount, "Paar", "Paare") + " von Kupferflächen nicht getrennt" +
          (proof.WorkedOutsideCount > 0
               ? ", " + CountText(proof.WorkedOutsideCount, "Zelle", "Zellen") + " außerhalb des Bildes bearbeitet"
               : "") +
          ":\n" + end;
  text += CellsText("Kupfer bearbeitet", proof.WorkedCopper, proof.WorkedCopperCount, check.WorkedCopperLines,
                    "bearbeitete Kupferzellen", pitches);
  text += CellsText("außerhalb des Bildes bearbeitet", proof.WorkedOutside, proof.WorkedOutsideCount,
                    check.WorkedOutsideLines, "Zellen außerhalb des Bildes", pitches);
  for (std::size_t i = 0; i < proof.Joined.size() && i < kMaxListed; ++i) {
    const TJoinedRegions& pair = proof.Joined[i];
    // A pair's gap appears only where the proof measured one, written with three decimals.
    text += "  nicht getrennt: " + PlaceText(pair.FirstAt, pitches) + " und " + PlaceText(pair.SecondAt, pitches) +
            (pair.Gap ? ", Lücke " + FormatFixed(*pair.Gap, 3, '.') + " mm, enger als die Strahlbreite" : "") + "\n";
  }
  if (proof.JoinedCount > static_cast<std::int64_t>(kMaxListed))
    text += "  ... und " + std::to_string(proof.JoinedCount - static_cast<std::int64_t>(kMaxListed)) +
            " weitere Paare\n";
  return text;
}

}  // namespace leiterbahn

/*
 * Reads a job's isolation texts (ring count, beam width, milling direction) into TIsolationValues.
 * A bad one is refused with a German EControllerValueError that names the key, the text and what
 * is allowed. IsolationValuesOf parses rings before the beam, because the beam is checked against
 * the picture's cell only when rings are asked for. AsksForRings answers without throwing, and the
 * ring commands give a Z tool's plunge and lift at the Z feed.
 */
#include "job/isolation_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "io/number_text.h"
#include "job/controller_profile.h"
#include "job/tool_heights.h"

namespace leiterbahn {

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  // The cast to unsigned char keeps bytes above 127, such as UTF-8 umlauts, from reaching tolower
  // as negative values.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

[[noreturn]] void Refuse(std::string_view text, std::string_view name, std::string_view allowed) {
  throw EControllerValueError(std::string(ValueName(name)) + " \"" + std::string(text) +
                              "\" ist nicht erlaubt; erlaubt " + std::string(allowed));
}

const std::string kRingsAllowed =
    "ist die Zahl der Ringe, eine ganze Zahl von 0 bis " + std::to_string(kMaxIsolationRings) + " (0: Raster)";
constexpr std::string_view kBeamAllowed = "ist eine Breite in mm größer als 0 und bis 10, etwa 0.1 oder 0,2";

}  // namespace

std::int32_t ParseIsolationRings(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  if (value.empty()) return 0;
  std::int32_t rings = -1;
  // from_chars stops at the first non-digit, so "2x" leaves ptr short of the end and is refused;
  // "21" parses but exceeds kMaxIsolationRings.
  const auto result = std::from_chars(value.data(), value.data() + value.size(), rings);
  if (result.ec != std::errc() || result.ptr != value.data() + value.size() || rings < 0 ||
      rings > kMaxIsolationRings)
    Refuse(text, name, kRingsAllowed);
  return rings;
}

double ParseBeam(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  if (value.empty()) return kDefaultBeamMm;
  std::string number(value);
  // A decimal comma becomes a point, since from_chars reads only '.': "0,2" reads as 0.2.
  for (char& c : number)
    if (c == ',') c = '.';
  // Only digits and points with at least one digit pass, which keeps out signs, exponents, "inf"
  // and "nan" that from_chars would read; "1.2.3" is still stopped by ptr.
  const bool plain = number.find_first_not_of("0123456789.") == std::string::npos &&
                     number.find_first_of("0123456789") != std::string::npos;
  double beam = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), beam);
  if (!plain || result.ec != std::errc() || result.ptr != number.data() + number.size() || !(beam > 0) ||
      beam > kMaxBeamMm)
    Refuse(text, name, kBeamAllowed);
  return beam;
}

bool ParseMillDirection(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  const std::string word = Lowered(value);
  if (word.empty() || word == "gegenlauf") return false;
  if (word == "gleichlauf") return true;
  Refuse(text, name, "sind gegenlauf (Vorgabe), gleichlauf");
}

// A stripe narrower than a cell covers no cell's centre along much of its
// way, so the rings would part nothing the proof can see: such a beam is
// refused before anything is written, not found wanting afterwards.
namespace {

std::string ShortMm(double mm) {
  // Six decimals, then trailing zeros and a bare point cut: 0.05 prints as "0.05", 1 as "1".
  std::string text = FormatFixed(mm, 6, '.');
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

void RefuseBeamNarrowerThanACell(const TIsolationValues& values, const TGCodeJob& job, std::string_view name) {
  // The coarser pitch decides, and only with rings and a pitch above 0: with pitches 0.1 and 0.2,
  // a beam of 0.15 is refused.
  const double cell = std::max(job.PitchX, job.PitchY);
  if (!values.Any() || !(cell > 0) || values.Beam >= cell) return;
  const std::string cellText = ShortMm(cell);
  // The message quotes the beam as typed, or the default as formatted when none was typed.
  const std::string typed = Trimmed(job.BeamText).empty() ? ShortMm(values.Beam) : std::string(Trimmed(job.BeamText));
  throw EControllerValueError(std::string(ValueName(name)) + " \"" + typed +
                              "\" ist schmaler als eine Zelle des Bildes (" + cellText +
                              " mm); die Ringe träfen keine Zellmitte. Bitte eine Strahlbreite ab " + cellText +
                              " mm wählen");
}

}  // namespace

TIsolationValues IsolationValuesOf(const TGCodeJob& job) {
  TIsolationValues values;
  values.Rings = ParseIsolationRings(job.IsolationText, kIsolationKeyName);
  values.Beam = ParseBeam(job.BeamText, kBeamKeyName);
  RefuseBeamNarrowerThanACell(values, job, kBeamKeyName);
  values.Climb = ParseMillDirection(job.MillDirectionText, kMillDirectionKeyName);
  values.AcceptNarrowGaps = job.AcceptNarrowGaps;
  return values;
}

bool AsksForRings(const TGCodeJob& job) {
  try {
    return ParseIsolationRings(job.IsolationText, kIsolationKeyName) > 0;
  } catch (const EControllerValueError&) {
    return false;
  }
}

std::string RingPlungeCommand(const TGCodeValues& v) {
  // The heights are the fixed texts of kZFeedHeights, not a mill's cut depth and safe height.
  return "G01 Z" + std::string(kZFeedHeights.WorkingText) + " F" + v.FeedZ;
}
std::string RingLiftCommand(const TGCodeValues& v) { return "G01 Z" + std::string(kZFeedHeights.FreeText) + " F" + v.FeedZ; }

}  // namespace leiterbahn

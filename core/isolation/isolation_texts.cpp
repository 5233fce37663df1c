/*
 * Builds the German texts of the isolation messages: MmText trims a width's trailing zeros,
 * PlaceText gives a place with three decimals and the cell it falls in, and NarrowGapsText puts
 * both together into a header line and one line per listed gap.
 */
#include "isolation/isolation_texts.h"

#include <cmath>
#include <cstdint>

#include "io/number_text.h"

namespace leiterbahn {

namespace {

std::string Fixed3(double value) { return FormatFixed(value, 3, '.'); }

// The floor of mm over pitch: x 0.25 with a pitch of 0.1 lies in column 2, and a place left of or
// above the picture gives a negative index.
std::string CellIndexText(double mm, double pitch) {
  return std::to_string(static_cast<std::int64_t>(std::floor(mm / pitch)));
}

}  // namespace

std::string MmText(double mm) {
  // Enough decimals for any allowed beam: 0.00001 mm is not "0 mm".
  std::string text = FormatFixed(mm, 6, '.');
  while (text.back() == '0') text.pop_back();
  // "0.100000" loses its zeros to "0.1"; a whole width such as "2.000000" becomes "2." and then
  // loses the point, giving "2".
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string PlaceText(TPicturePoint at, TPitches pitches) {
  return "x " + Fixed3(at.X) + " y " + Fixed3(at.Y) + " (Spalte " + CellIndexText(at.X, pitches.X) + ", Zeile " +
         CellIndexText(at.Y, pitches.Y) + ")";
}

std::string NarrowGapsText(const std::vector<TNarrowGap>& gaps, double beam, TPitches pitches) {
  // One gap takes the singular verbs "liegt" and "lässt", any other count the plural.
  const bool one = gaps.size() == 1;
  std::string text = "Isolation: " + std::to_string(gaps.size()) +
                     (one ? " Paar von Kupferflächen liegt" : " Paare von Kupferflächen liegen") +
                     " enger als die Strahlbreite " + MmText(beam) + " mm und " + (one ? "lässt" : "lassen") +
                     " sich nicht trennen (Lage im Bild in mm, x von links, y von oben):\n";
  for (std::size_t i = 0; i < gaps.size() && i < kListedGaps; ++i)
    text += "  " + PlaceText(gaps[i].FirstAt, pitches) + " und " + PlaceText(gaps[i].SecondAt, pitches) + ": Lücke " +
            Fixed3(gaps[i].Width) + " mm\n";
  // With 25 gaps the first 20 are listed, then "... und 5 weitere".
  if (gaps.size() > kListedGaps) text += "  ... und " + std::to_string(gaps.size() - kListedGaps) + " weitere\n";
  return text;
}

}  // namespace leiterbahn

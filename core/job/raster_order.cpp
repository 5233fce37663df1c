/*
 * Parses the raster keys "Reihenfolge:", "Zeilenabstand:" and "Bruecke bis:", then applies them to
 * a job. A controller profile works in bands unless the job asks otherwise. The classic program
 * only works in rows and refuses bands, automatic order, a bridge and a line interval.
 */
#include "job/raster_order.h"

#include <cctype>
#include <string>

#include "job/controller_profile.h"

namespace leiterbahn {

namespace {

// The word in lower case with "ä" and "Ä" written "ae", whether the file
// holds them as UTF-8 (C3 A4, C3 84) or as Latin-1 (E4, C4).
std::string FoldedWord(std::string_view text) {
  // "Bänder" gives "baender" both from UTF-8 (C3 A4) and from Latin-1 (E4), so each spelling
  // matches the same word.
  std::string word;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool utf8Umlaut = c == 0xC3 && i + 1 < text.size() &&
                            (static_cast<unsigned char>(text[i + 1]) == 0xA4 ||
                             static_cast<unsigned char>(text[i + 1]) == 0x84);
    // This skips the second byte of the UTF-8 umlaut, so its two bytes become a single "ae".
    if (utf8Umlaut) ++i;
    if (utf8Umlaut || c == 0xE4 || c == 0xC4) word += "ae";
    else word += static_cast<char>(std::tolower(c));
  }
  return word;
}

const char* const kClassicRefusal = " gilt nur mit einem Steuerungsprofil (\"Steuerung:\"), nicht für das klassische "
                                    "Programm, das jede Bildzeile an ihrem Zellabstand arbeitet";

bool IsClassic(const TGCodeJob& job) {
  return ParseController(job.ControllerText, kControllerKeyName) == TController::Classic;
}

}  // namespace

// Blank text gives nothing, and RasterOrderOf then chooses the default.
std::optional<TRasterOrder> ParseRasterOrder(std::string_view text, std::string_view name) {
  const std::string_view value = TrimmedValue(text);
  if (value.empty()) return std::nullopt;
  const std::string word = FoldedWord(value);
  if (word == "baender") return TRasterOrder::Bands;
  if (word == "zeilen") return TRasterOrder::Rows;
  if (word == "automatisch") return TRasterOrder::Auto;
  // Every other word is refused with the values that are allowed.
  RefuseValue(text, name, "sind Bänder, Zeilen, automatisch");
}

std::optional<double> ParseLineInterval(std::string_view text, std::string_view name) {
  const std::string_view value = TrimmedValue(text);
  if (value.empty()) return std::nullopt;
  const std::optional<double> mm = PlainDecimalValue(value);
  // Both limits are included: 0.01 and 10 pass, while 0.009 and 10.5 are refused.
  if (!mm || *mm < kMinLineIntervalMm || *mm > kMaxLineIntervalMm)
    RefuseValue(text, name, "ist ein Abstand in mm von 0.01 bis 10, etwa 0.08 oder 0,1");
  return mm;
}

TRasterOrder RasterOrderOf(const TGCodeJob& job) {
  const std::optional<TRasterOrder> order = ParseRasterOrder(job.OrderText, kOrderKeyName);
  // For the classic program, only an empty value and "Zeilen" get through, and both give Rows.
  if (!IsClassic(job)) return order.value_or(TRasterOrder::Bands);
  if (order == TRasterOrder::Bands) throw EControllerValueError(std::string("\"Reihenfolge: Bänder\"") + kClassicRefusal);
  if (order == TRasterOrder::Auto)
    throw EControllerValueError(std::string("\"Reihenfolge: automatisch\"") + kClassicRefusal);
  return TRasterOrder::Rows;
}

std::optional<double> ParseBridgeLength(std::string_view text, std::string_view name) {
  // Blank text gives nothing, and ParseMillimetres checks every other text.
  if (TrimmedValue(text).empty()) return std::nullopt;
  return ParseMillimetres(text, name);
}

std::optional<double> BridgeLengthOf(const TGCodeJob& job) {
  const std::optional<double> bridge = ParseBridgeLength(job.BridgeText, kBridgeKeyName);
  // A bridge is refused for the classic program only when one is set, so an empty value passes.
  if (bridge && IsClassic(job)) throw EControllerValueError(std::string("\"Bruecke bis:\"") + kClassicRefusal);
  return bridge;
}

std::optional<double> LineIntervalOf(const TGCodeJob& job) {
  const std::optional<double> interval = ParseLineInterval(job.LineIntervalText, kLineIntervalKeyName);
  // An interval is refused for the classic program only when one is set, as for the bridge.
  if (interval && IsClassic(job)) throw EControllerValueError(std::string("\"Zeilenabstand:\"") + kClassicRefusal);
  return interval;
}

}  // namespace leiterbahn

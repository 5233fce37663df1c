#include "job/raster_order.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "job/controller_profile.h"

namespace leiterbahn {

namespace {

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The word in lower case with "ä" and "Ä" written "ae", whether the file
// holds them as UTF-8 (C3 A4, C3 84) or as Latin-1 (E4, C4).
std::string FoldedWord(std::string_view text) {
  std::string word;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool utf8Umlaut = c == 0xC3 && i + 1 < text.size() &&
                            (static_cast<unsigned char>(text[i + 1]) == 0xA4 ||
                             static_cast<unsigned char>(text[i + 1]) == 0x84);
    if (utf8Umlaut) ++i;
    if (utf8Umlaut || c == 0xE4 || c == 0xC4) word += "ae";
    else word += static_cast<char>(std::tolower(c));
  }
  return word;
}

[[noreturn]] void Refuse(std::string_view text, std::string_view name, std::string_view allowed) {
  throw EControllerValueError(std::string(ValueName(name)) + " \"" + std::string(text) +
                              "\" ist nicht erlaubt; erlaubt " + std::string(allowed));
}

// Digits with at most one "." or "," among them.
std::optional<double> Millimetres(std::string_view text) {
  std::string number(text);
  int separators = 0;
  for (char& c : number) {
    if (c == ',') c = '.';
    if (c == '.') ++separators;
    else if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  if (separators > 1 || number.find_first_of("0123456789") == std::string::npos) return std::nullopt;
  double value = 0;
  const char* end = number.data() + number.size();
  const auto result = std::from_chars(number.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

const char* const kClassicRefusal = " gilt nur mit einem Steuerungsprofil (\"Steuerung:\"), nicht für das klassische "
                                    "Programm, das jede Bildzeile an ihrem Zellabstand arbeitet";

bool IsClassic(const TGCodeJob& job) {
  return ParseController(job.ControllerText, kControllerKeyName) == TController::Classic;
}

}  // namespace

std::optional<TRasterOrder> ParseRasterOrder(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  if (value.empty()) return std::nullopt;
  const std::string word = FoldedWord(value);
  if (word == "baender") return TRasterOrder::Bands;
  if (word == "zeilen") return TRasterOrder::Rows;
  Refuse(text, name, "sind Bänder, Zeilen");
}

std::optional<double> ParseLineInterval(std::string_view text, std::string_view name) {
  const std::string_view value = Trimmed(text);
  if (value.empty()) return std::nullopt;
  const std::optional<double> mm = Millimetres(value);
  if (!mm || *mm < kMinLineIntervalMm || *mm > kMaxLineIntervalMm)
    Refuse(text, name, "ist ein Abstand in mm von 0.01 bis 10, etwa 0.08 oder 0,1");
  return mm;
}

TRasterOrder RasterOrderOf(const TGCodeJob& job) {
  const std::optional<TRasterOrder> order = ParseRasterOrder(job.OrderText, kOrderKeyName);
  if (!IsClassic(job)) return order.value_or(TRasterOrder::Bands);
  if (order == TRasterOrder::Bands) throw EControllerValueError(std::string("\"Reihenfolge: Bänder\"") + kClassicRefusal);
  return TRasterOrder::Rows;
}

std::optional<double> LineIntervalOf(const TGCodeJob& job) {
  const std::optional<double> interval = ParseLineInterval(job.LineIntervalText, kLineIntervalKeyName);
  if (interval && IsClassic(job)) throw EControllerValueError(std::string("\"Zeilenabstand:\"") + kClassicRefusal);
  return interval;
}

}  // namespace leiterbahn

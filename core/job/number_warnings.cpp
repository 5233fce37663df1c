/*
 * Finds, among the machine values read with IntegerValue, those whose text HowIntegerValueReads
 * reports as read otherwise than written. Each is worded as a German warning giving the text, the
 * value read and the reason. A fixed table of six member pointers picks which kParameterKeys rows
 * are checked, and warnings keep the order of kParameterKeys.
 */
#include "job/number_warnings.h"

#include <algorithm>
#include <array>

namespace leiterbahn {

namespace {

// Z-Offset is no such value: the generator uses its text only.
constexpr std::array<std::string TParameterFields::*, 6> kIntegerFields = {
    &TParameterFields::LaserSpeed, &TParameterFields::RapidSpeed, &TParameterFields::ZSpeed,
    &TParameterFields::Threshold,  &TParameterFields::OffsetX,    &TParameterFields::OffsetY,
};

bool IsReadAsInteger(const TParameterKey& key) {
  // Matches by member pointer, so a key is checked exactly when its field is one of the six
  // listed.
  return std::find(kIntegerFields.begin(), kIntegerFields.end(), key.Field) != kIntegerFields.end();
}

bool TypedNegative(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Only leading spaces are skipped, so "  -3.5" counts as typed negative.
  return first != std::string_view::npos && text[first] == '-';
}

std::string Reason(const TNumberWarning& warning) {
  switch (warning.Reading) {
    case TIntegerReading::AsTyped: break;
    case TIntegerReading::NoNumber: return "der Text beginnt mit keiner Zahl";
    case TIntegerReading::Hexadecimal: return "nach \"$\", \"x\" oder \"0x\" stehen Hexadezimalziffern";
    case TIntegerReading::Exponent: return "ein Exponent wird nicht gelesen";
    case TIntegerReading::Wrapped: return "die Zahl passt nicht in 32 Bit und läuft über";
    case TIntegerReading::Fraction:
      // A negative fraction that still reads as non-negative, as "-10.5" read as 10, gets the
      // longer reason naming the lost sign.
      return TypedNegative(warning.Text) && warning.Value >= 0
                 ? "die Stellen nach dem Komma fallen weg und mit ihnen das Vorzeichen"
                 : "die Stellen nach dem Komma fallen weg";
    case TIntegerReading::SignLost: return "ein Zeichen nach der Zahl nimmt ihr das Vorzeichen";
  }
  // AsTyped, and any reading not listed in the switch, gives an empty reason.
  return {};
}

}  // namespace

std::vector<TNumberWarning> NumberWarnings(const TParameterFields& values) {
  std::vector<TNumberWarning> warnings;
  for (const TParameterKey& key : kParameterKeys) {
    if (!IsReadAsInteger(key)) continue;
    const std::string& text = values.*key.Field;
    const TIntegerReading reading = HowIntegerValueReads(text);
    if (reading != TIntegerReading::AsTyped) warnings.push_back({&key, text, IntegerValue(text), reading});
  }
  return warnings;
}

std::string NumberWarningText(const TNumberWarning& warning, std::string_view name) {
  return std::string(name) + " \"" + warning.Text + "\" wird als " + std::to_string(warning.Value) +
         " gelesen: " + Reason(warning);
}

}  // namespace leiterbahn

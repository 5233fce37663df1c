#include "typed_text.h"

namespace leiterbahn::cli {

namespace {

bool IsContinuation(std::string_view text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// The length of the valid UTF-8 character at `at` (lead byte 0x80 or above),
// or 0 when there is none: no overlong forms, no surrogates, nothing beyond
// U+10FFFF.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const auto second = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return 0;
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F))
    return 0;
  for (std::size_t i = 1; i < length; ++i)
    if (!IsContinuation(text, at + i)) return 0;
  return length;
}

}  // namespace

std::string Latin1FromUtf8(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      bytes.push_back(text[at++]);
      continue;
    }
    const std::size_t length = CharacterLength(text, at);
    if (length == 0) {
      bytes.push_back('?');
      ++at;
      continue;
    }
    // Only U+0080 ... U+00FF, lead bytes C2 and C3, are Latin-1 characters.
    if (length == 2 && lead <= 0xC3) {
      bytes.push_back(static_cast<char>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[at + 1]) & 0x3F)));
    } else {
      bytes.push_back('?');
    }
    at += length;
  }
  return bytes;
}

}  // namespace leiterbahn::cli

// A plain reference of the tolerant integer rule, for the fuzz target: the
// digits are gathered into a text first and then turned into a number
// modulo 2^32 by long division of their value, written out step by step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace leiterbahn::reference {

inline std::uint32_t DigitsModulo32(const std::string& digits, unsigned base) {
  std::uint64_t value = 0;
  for (char c : digits) {
    unsigned d = 0;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else d = static_cast<unsigned>(c - 'A' + 10);
    value = (value * base + d) % 4294967296ull;
  }
  return static_cast<std::uint32_t>(value);
}

inline std::int32_t IntegerValueReference(std::string_view text) {
  std::string rest(text);
  while (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  std::string sign;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    sign = rest.substr(0, 1);
    rest.erase(0, 1);
  }
  unsigned base = 10;
  if (rest.rfind("0x", 0) == 0 || rest.rfind("0X", 0) == 0) {
    base = 16;
    rest.erase(0, 2);
  } else if (!rest.empty() && (rest.front() == '$' || rest.front() == 'x' || rest.front() == 'X')) {
    base = 16;
    rest.erase(0, 1);
  }
  const std::string allowed = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
  const std::size_t stray = rest.find_first_not_of(allowed);
  const std::string digits = rest.substr(0, stray);
  std::uint32_t value = DigitsModulo32(digits, base);
  if (stray == std::string::npos && sign == "-") value = static_cast<std::uint32_t>(0u - value);
  return static_cast<std::int32_t>(value);
}

}  // namespace leiterbahn::reference

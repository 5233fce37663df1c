// A slow, exact reference for FormatFixed: the double's exact decimal
// expansion is computed with big-integer arithmetic, then rounded and laid
// out by plain string handling. Shared by the tests and the fuzz targets.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace leiterbahn::reference {

// A non-negative decimal number: digits without leading zeros, the first
// standing at 10^exponent. Zero has no digits.
struct TDecimal {
  std::string digits;
  int exponent = 0;
};

// Exact expansion of a finite double's magnitude.
inline TDecimal ExactDecimal(double value) {
  value = std::fabs(value);
  if (value == 0) return {};
  int binaryExponent = 0;
  const double fraction = std::frexp(value, &binaryExponent);  // value = fraction * 2^binaryExponent
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  int twos = binaryExponent - 53;  // value = mantissa * 2^twos
  while (twos < 0 && (mantissa & 1) == 0) {
    mantissa >>= 1;
    ++twos;
  }

  // Little-endian limbs of 10^9.
  std::vector<std::uint64_t> limbs;
  for (std::uint64_t m = mantissa; m != 0; m /= 1000000000) limbs.push_back(m % 1000000000);
  auto multiply = [&](std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs) {
      const std::uint64_t product = limb * factor + carry;
      limb = product % 1000000000;
      carry = product / 1000000000;
    }
    while (carry != 0) {
      limbs.push_back(carry % 1000000000);
      carry /= 1000000000;
    }
  };
  // mantissa * 2^twos, or for a negative twos mantissa * 5^-twos / 10^-twos.
  int pointShift = 0;
  if (twos >= 0) {
    for (int k = twos; k > 0; k -= 20) multiply(std::uint64_t{1} << (k < 20 ? k : 20));
  } else {
    pointShift = -twos;
    for (int k = -twos; k > 0; k -= 8) {
      std::uint64_t power = 1;
      for (int i = 0; i < (k < 8 ? k : 8); ++i) power *= 5;
      multiply(power);
    }
  }
  std::string text = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    text += std::string(9 - part.size(), '0') + part;
  }
  TDecimal result;
  result.exponent = static_cast<int>(text.size()) - 1 - pointShift;
  while (!text.empty() && text.back() == '0') text.pop_back();
  result.digits = text;
  return result;
}

// Keeps the first `count` significant digits, rounding half away from zero.
inline TDecimal RoundSignificant(TDecimal number, int count) {
  if (static_cast<int>(number.digits.size()) <= count) return number;
  if (count < 0) return {};
  const bool up = number.digits[static_cast<std::size_t>(count)] >= '5';
  number.digits.resize(static_cast<std::size_t>(count));
  if (up) {
    int i = count - 1;
    while (i >= 0 && number.digits[static_cast<std::size_t>(i)] == '9') number.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++number.digits[static_cast<std::size_t>(i)];
    } else {
      number.digits.insert(number.digits.begin(), '1');
      ++number.exponent;
    }
  }
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  if (number.digits.empty()) return {};
  return number;
}

// The digit at 10^power.
inline char DigitAt(const TDecimal& number, int power) {
  const int index = number.exponent - power;
  if (index < 0 || index >= static_cast<int>(number.digits.size())) return '0';
  return number.digits[static_cast<std::size_t>(index)];
}

inline std::string FormatFixedReference(double value, int decimals, char separator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (decimals > 18) decimals = 18;
  if (decimals < 0) decimals = 0;
  const TDecimal exact = ExactDecimal(value);
  TDecimal rounded = RoundSignificant(exact, 18);
  if (!rounded.digits.empty()) {
    const int integerDigits = rounded.exponent + 1;
    const int keep = std::min(15, integerDigits + decimals);
    rounded = RoundSignificant(rounded, keep);
  }
  const std::string sign = (std::signbit(value) && !rounded.digits.empty()) ? "-" : "";
  if (!rounded.digits.empty() && rounded.exponent >= 15) {
    std::string text = sign + rounded.digits.substr(0, 1);
    if (rounded.digits.size() > 1) text += separator + rounded.digits.substr(1);
    return text + "E" + std::to_string(rounded.exponent);
  }
  std::string text = sign;
  if (rounded.digits.empty() || rounded.exponent < 0) {
    text += '0';
  } else {
    for (int power = rounded.exponent; power >= 0; --power) text += DigitAt(rounded, power);
  }
  if (decimals > 0) {
    text += separator;
    for (int power = -1; power >= -decimals; --power) text += DigitAt(rounded, power);
  }
  return text;
}

}  // namespace leiterbahn::reference

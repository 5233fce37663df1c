#include "io/number_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <cstring>

namespace leiterbahn {

namespace {

constexpr int kExpansionDigits = 18;  // digits the rounding decision looks at
constexpr int kMaxSignificant = 15;   // digits that are printed at most

// The value's decimal expansion, correctly rounded to 18 significant digits:
// digits[0] stands at 10^exponent.
struct TDecimalDigits {
  char digits[kExpansionDigits + 1];
  int exponent;
};

TDecimalDigits ExpandTo18Digits(double magnitude) {
  // "d.ddddddddddddddddde+XX": 17 digits after the point give 18 in all.
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                    kExpansionDigits - 1);
  TDecimalDigits expansion{};
  expansion.digits[0] = text[0];
  std::memcpy(expansion.digits + 1, text + 2, kExpansionDigits - 1);
  const char* exponentText = text + 2 + (kExpansionDigits - 1) + 1;  // after the "e"
  int exponent = 0;
  std::from_chars(exponentText + (*exponentText == '+' ? 1 : 0), result.ptr, exponent);
  expansion.exponent = exponent;
  return expansion;
}

// Rounds the expansion, half away from zero, to its first `keep` digits.
// Returns the kept digits (digits beyond `keep` are '0') and updates the
// exponent on a carry out of the first digit. keep < 0 leaves nothing.
int RoundToDigits(TDecimalDigits& expansion, int keep) {
  if (keep >= kExpansionDigits) return kExpansionDigits;
  if (keep < 0) {
    std::fill(expansion.digits, expansion.digits + kExpansionDigits, '0');
    return 0;
  }
  const bool roundUp = expansion.digits[keep] >= '5';
  std::fill(expansion.digits + keep, expansion.digits + kExpansionDigits, '0');
  if (!roundUp) return keep;
  int i = keep - 1;
  while (i >= 0 && expansion.digits[i] == '9') {
    expansion.digits[i] = '0';
    --i;
  }
  if (i >= 0) {
    ++expansion.digits[i];
    return keep;
  }
  // Carry out of the first digit: 9.99 -> 10.0, or 0.005 -> 0.01 at keep 0.
  expansion.digits[0] = '1';
  std::fill(expansion.digits + 1, expansion.digits + kExpansionDigits, '0');
  ++expansion.exponent;
  return std::max(keep, 1);
}

std::size_t WriteExponentForm(char* out, bool negative, const TDecimalDigits& expansion, int kept,
                              char separator) {
  char* p = out;
  if (negative) *p++ = '-';
  int last = std::min(kept, kMaxSignificant) - 1;
  while (last > 0 && expansion.digits[last] == '0') --last;
  *p++ = expansion.digits[0];
  if (last > 0) {
    *p++ = separator;
    std::memcpy(p, expansion.digits + 1, static_cast<std::size_t>(last));
    p += last;
  }
  *p++ = 'E';
  p = std::to_chars(p, out + kFormatFixedMaxLength, expansion.exponent).ptr;
  return static_cast<std::size_t>(p - out);
}

std::size_t WriteFixedForm(char* out, bool negative, const TDecimalDigits& expansion, int kept, int decimals,
                           char separator) {
  auto digitAt = [&](int power) {  // the printed digit at 10^power
    const int index = expansion.exponent - power;
    return (index >= 0 && index < kept) ? expansion.digits[index] : '0';
  };
  char* p = out;
  bool anyNonZero = false;
  for (int i = 0; i < kept; ++i) anyNonZero |= expansion.digits[i] != '0';
  if (negative && anyNonZero) *p++ = '-';
  if (expansion.exponent < 0) {
    *p++ = '0';
  } else {
    for (int power = expansion.exponent; power >= 0; --power) *p++ = digitAt(power);
  }
  if (decimals > 0) {
    *p++ = separator;
    for (int power = -1; power >= -decimals; --power) *p++ = digitAt(power);
  }
  return static_cast<std::size_t>(p - out);
}

// The fixed form the long way gives, found with integers where that is
// quick: a value of one to 14 digits at up to 3 decimals, whose 53-bit
// mantissa times 10^decimals fits 64 bits. Its exact value times
// 10^decimals is q + r / 2^s. The long way keeps 18 significant digits,
// correctly rounded (a tie to the even digit), then rounds half up at the
// last decimal: it rounds up exactly when r / 2^s is at least
// 0.5 - 5·10^-(k+1), k being the digits that the 18 keep after the last
// decimal (a tie there goes to the 0 of 0.50...0, which is even). Returns 0
// for any other value, which then takes the long way.
std::size_t WriteFixedQuickly(char* out, double value, int decimals, char separator) {
  constexpr int kQuickDecimals = 3;
  constexpr std::uint64_t kQuickLimit = 100000000000000;  // 10^14: at most 14 digits before rounding up
  if (decimals > kQuickDecimals || value == 0) return 0;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>(bits >> 52 & 0x7ff);
  if (biased == 0) return 0;  // subnormal
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int shift = 1075 - biased;  // value = mantissa / 2^shift
  if (shift <= 0 || shift >= 64) return 0;
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const std::uint64_t scaled = mantissa * scale;  // below 2^53 * 1000 < 2^63
  std::uint64_t q = scaled >> shift;
  const std::uint64_t r = scaled & ((std::uint64_t{1} << shift) - 1);
  if (q == 0 || q >= kQuickLimit) return 0;
  int digits = 0;
  for (std::uint64_t rest = q; rest > 0; rest /= 10) ++digits;
  std::uint64_t power = 1;  // 10^(k + 1), k = 18 - digits
  for (int i = 0; i < kExpansionDigits - digits + 1; ++i) power *= 10;
  __extension__ typedef unsigned __int128 TWide;  // g++ and clang; the products need 124 bits
  if (static_cast<TWide>(r) * (2 * power) >= static_cast<TWide>(power - 10) << shift) ++q;
  char reversed[24];
  int count = 0;
  for (; q > 0 || count <= decimals; q /= 10) reversed[count++] = static_cast<char>('0' + q % 10);
  char* p = out;
  if (std::signbit(value)) *p++ = '-';
  for (int i = count - 1; i >= 0; --i) {
    *p++ = reversed[i];
    if (i == decimals && decimals > 0) *p++ = separator;
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t WriteSpecial(char* out, double value) {
  const char* text = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return length;
}

}  // namespace

std::size_t FormatFixedTo(char* out, double value, int decimals, char separator) {
  if (!std::isfinite(value)) return WriteSpecial(out, value);
  decimals = std::clamp(decimals, 0, kFormatFixedMaxDecimals);
  if (const std::size_t length = WriteFixedQuickly(out, value, decimals, separator)) return length;
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);

  TDecimalDigits expansion{};
  int kept = 0;
  if (magnitude == 0) {
    std::fill(expansion.digits, expansion.digits + kExpansionDigits, '0');
    expansion.exponent = 0;
  } else {
    expansion = ExpandTo18Digits(magnitude);
    const int integerDigits = expansion.exponent + 1;
    kept = RoundToDigits(expansion, std::min(kMaxSignificant, integerDigits + decimals));
  }
  if (expansion.exponent + 1 > kMaxSignificant)
    return WriteExponentForm(out, negative, expansion, kept, separator);
  return WriteFixedForm(out, negative, expansion, kept, decimals, separator);
}

std::string FormatFixed(double value, int decimals, char separator) {
  char text[kFormatFixedMaxLength];
  return std::string(text, FormatFixedTo(text, value, decimals, separator));
}

namespace {

int DigitValue(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hexadecimal) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::int32_t IntegerValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hexadecimal = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hexadecimal = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hexadecimal = true;
    i += 2;
  }
  // Unsigned arithmetic wraps modulo 2^32 by definition.
  const std::uint32_t base = hexadecimal ? 16u : 10u;
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hexadecimal);
    if (digit < 0) return static_cast<std::int32_t>(value);  // stray character: sign dropped
    value = value * base + static_cast<std::uint32_t>(digit);
  }
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The digits from `i` on; `i` moves past them. `allZero` tells whether
// every one of them is "0".
std::size_t SkipDigits(std::string_view text, std::size_t& i, bool& allZero) {
  const std::size_t start = i;
  allZero = true;
  for (; i < text.size() && IsDecimalDigit(text[i]); ++i) allZero &= text[i] == '0';
  return i - start;
}

// "e5", "E-3", "e+10" at `i`.
bool HasExponentAt(std::string_view text, std::size_t i) {
  if (i >= text.size() || (text[i] != 'e' && text[i] != 'E')) return false;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  return i < text.size() && IsDecimalDigit(text[i]);
}

bool AllBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

TIntegerReading HowIntegerValueReads(std::string_view text) {
  if (AllBlank(text)) return TIntegerReading::AsTyped;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;  // IntegerValue skips spaces only
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) return TIntegerReading::Hexadecimal;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
    return TIntegerReading::Hexadecimal;
  const std::size_t digitsStart = i;
  bool zeros = true;
  if (SkipDigits(text, i, zeros) == 0) return TIntegerReading::NoNumber;
  const std::string_view digits = text.substr(digitsStart, i - digitsStart);
  bool fractionZero = true;
  if (i + 1 < text.size() && (text[i] == '.' || text[i] == ',') && IsDecimalDigit(text[i + 1])) {
    ++i;
    SkipDigits(text, i, fractionZero);
  }
  if (HasExponentAt(text, i)) return TIntegerReading::Exponent;
  // Beyond 32 bits: more than ten digits after the leading zeros, or ten
  // that exceed 2147483647 (2147483648 after a "-").
  const std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  const std::string_view limit = negative ? "2147483648" : "2147483647";
  if (significant.size() > limit.size() || (significant.size() == limit.size() && significant > limit))
    return TIntegerReading::Wrapped;
  if (!fractionZero) return TIntegerReading::Fraction;
  // What is left to differ is the sign, which a stray character drops.
  const bool readNegative = IntegerValue(text) < 0;
  return negative && !zeros && !readNegative ? TIntegerReading::SignLost : TIntegerReading::AsTyped;
}

std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t WrappingMultiply(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

double ValueOfFixed(std::string_view number) {
  const bool negative = !number.empty() && number.front() == '-';
  const std::string_view digits = number.substr(negative ? 1 : 0);
  double magnitude = 0;
  if (ReadShortDecimal(digits, magnitude) == digits.size() && !digits.empty()) return negative ? -magnitude : magnitude;
  double value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed);
  return value;
}

}  // namespace leiterbahn

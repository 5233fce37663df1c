// libFuzzer target: FormatFixed against the exact big-integer reference for
// any finite double, 0 to 8 decimals and either separator.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/number_text.h"
#include "support/exact_decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double) + 1) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  if (!std::isfinite(value)) return 0;
  const int decimals = data[sizeof value] % 9;
  const char separator = (data[sizeof value] & 0x80) ? ',' : '.';
  const std::string fast = leiterbahn::FormatFixed(value, decimals, separator);
  const std::string exact = leiterbahn::reference::FormatFixedReference(value, decimals, separator);
  if (fast != exact) {
    std::fprintf(stderr, "%a at %d: \"%s\" but exactly \"%s\"\n", value, decimals, fast.c_str(), exact.c_str());
    std::abort();
  }
  return 0;
}

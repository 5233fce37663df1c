#include "clock_text.h"

#include <cmath>
#include <cstdio>

#include "io/number_text.h"

namespace leiterbahn::cli {

std::string ClockText(double seconds) {
  // Beyond what a whole count of seconds holds (some 30 million years),
  // hours alone.
  if (!(std::fabs(seconds) < 1e15)) return FormatFixed(seconds / 3600, 0, '.') + ":00:00";
  const long long total = std::llround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

}  // namespace leiterbahn::cli

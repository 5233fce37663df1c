#include "clock_text.h"

#include <cmath>
#include <cstdio>

namespace leiterbahn::cli {

std::string ClockText(double seconds) {
  const long long total = std::llround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

}  // namespace leiterbahn::cli

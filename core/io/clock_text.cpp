#include "io/clock_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace leiterbahn {

namespace {

constexpr double kSecondsPerHour = 3600;
// Beyond this many hours the text says only that the time is longer.
constexpr double kMostHours = 1e18;

// Whole hours in plain digits, as many as the value has (at most 18).
std::string HoursText(double hours) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, std::nearbyint(hours), std::chars_format::fixed, 0).ptr;
  return std::string(text, end) + ":00:00";
}

}  // namespace

std::string ClockText(double seconds) {
  if (!(std::fabs(seconds) < kLongestInSeconds)) {
    const double hours = seconds / kSecondsPerHour;
    if (!(std::fabs(hours) < kMostHours)) return "mehr als 999999999999999999:00:00";
    return HoursText(hours);
  }
  const long long total = std::llround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
}

}  // namespace leiterbahn

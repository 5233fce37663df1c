// A duration as the converter and the window show it: hours, minutes and
// seconds.
//
//   ClockText(2004.4)   // "0:33:24"
#pragma once

#include <string>

namespace leiterbahn {

// Beyond what a whole count of seconds holds exactly (some 30 million years).
inline constexpr double kLongestInSeconds = 1e15;

// Rounded to whole seconds; "h:mm:ss" with as many hour digits as needed.
// Times from 10^15 s on show their whole hours only, in plain digits
// ("277777777777778:00:00"); from 10^18 hours on (and infinite ones) the
// text is "mehr als 999999999999999999:00:00".
std::string ClockText(double seconds);

}  // namespace leiterbahn

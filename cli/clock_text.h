// A duration as the converter prints it: hours, minutes and seconds.
//
//   ClockText(2004.4)   // "0:33:24"
#pragma once

#include <string>

namespace leiterbahn::cli {

// Rounded to whole seconds; "h:mm:ss" with as many hour digits as needed.
// Times beyond 10^15 s show their hours only ("2.8E11:00:00").
std::string ClockText(double seconds);

}  // namespace leiterbahn::cli

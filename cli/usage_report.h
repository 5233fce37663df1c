// How the converter answers a command line it cannot understand: its name
// and the reason on one line, where to read more on the next; the run then
// ends with kExitUsage.
//
//   std::fputs(UsageReport(EUsageError("kein Bild angegeben")).c_str(), stderr);
//   // leiterbahn-cli: kein Bild angegeben
//   // Mehr dazu: leiterbahn-cli --help
#pragma once

#include <string>

#include "cli_options.h"

namespace leiterbahn::cli {

inline constexpr int kExitUsage = 2;

std::string UsageReport(const EUsageError& error);

}  // namespace leiterbahn::cli

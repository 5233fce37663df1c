/*
 * Builds the two-line text for a command line that cannot be understood.
 */
#include "usage_report.h"

namespace leiterbahn::cli {

std::string UsageReport(const EUsageError& error) {
  return std::string("leiterbahn-cli: ") + error.what() + "\nMehr dazu: leiterbahn-cli --help\n";
}

}  // namespace leiterbahn::cli

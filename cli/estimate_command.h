// The converter's machine-time estimate: the short phrase the summary line
// gives, and the breakdown `leiterbahn-cli --estimate PROGRAMM.gcode`
// prints for any program.
//
//   TCliOptions options = ParseCliOptions({"--estimate", "board.gcode", "--accel", "800"});
//   std::fputs(EstimateReport(options).c_str(), stdout);
#pragma once

#include <string>

#include "cli_options.h"
#include "machine/program_estimate.h"

namespace leiterbahn::cli {

// "etwa 0:41:10 mit Beschleunigung und 5805 Stopps"
std::string EstimatePhrase(const TProgramEstimate& estimate);

// The breakdown, several lines: total, its parts, the stops and their cost,
// the machine values and which of them were assumed.
std::string EstimateText(const std::string& program, const TProgramEstimate& estimate,
                         const TEstimateSettings& settings);

// --estimate: reads the parameter file when -p names it or when it is there
// (a missing default file is no error), then estimates the program.
std::string EstimateReport(const TCliOptions& options);

}  // namespace leiterbahn::cli

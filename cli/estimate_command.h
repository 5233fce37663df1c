// The converter's machine-time estimate: the short phrase the summary line
// gives, and the breakdown `leiterbahn-cli --estimate PROGRAMM.gcode`
// prints for any program, timed for the firmware --controller names, else
// the one the program's header shows (program_header.h), else the one of
// "Steuerung:", else the classic machine.
//
//   TCliOptions options = ParseCliOptions({"--estimate", "board.gcode", "--accel", "800"});
//   std::fputs(EstimateReport(options).c_str(), stdout);
#pragma once

#include <string>
#include <string_view>

#include "cli_options.h"
#include "job/parameter_file.h"
#include "machine/program_estimate.h"

namespace leiterbahn::cli {

// "etwa 0:41:10 mit Beschleunigung und 5805 Stopps"
std::string EstimatePhrase(const TProgramEstimate& estimate);

// Where the firmware the program is timed for came from.
enum class TFirmwareSource { Option, Header, ParameterFile, Assumed };

struct TFirmwareChoice {
  TController Controller = TController::Classic;
  TFirmwareSource Source = TFirmwareSource::Assumed;
};

// --controller, else the program's header, else "Steuerung:" (fields, with
// the options laid over), else the classic machine.
TFirmwareChoice ChooseFirmware(const TCliOptions& options, const TParameterFields& fields,
                               std::string_view firstBytes);

// The breakdown, several lines: total, its parts, the stops and their cost,
// the firmware, the machine values and which of them were assumed.
std::string EstimateText(const std::string& program, const TProgramEstimate& estimate,
                         const TEstimateSettings& settings, const TFirmwareChoice& firmware = {});

// --estimate: reads the parameter file when -p names it or when it is there
// (a missing default file is no error), then estimates the program.
std::string EstimateReport(const TCliOptions& options);

}  // namespace leiterbahn::cli

// One run of the converter: the steps of the window's "BMP Laden" followed by
// "G-Code speichern", with the window's settings and machine values taken
// from the command line and the parameter file. Nothing here converts: the
// core loads, scales, transforms, generates and measures.
//
//   TCliOptions options = ParseCliOptions(arguments);
//   TConversion conversion = Convert(options);   // throws the core's errors
//   std::puts(SummaryText(conversion).c_str());   // to stderr when conversion.ToStandardOutput
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "cli_options.h"
#include "raster/gcode_generator.h"
#include "machine/gcode_summary.h"
#include "picture/picture_loader.h"
#include "machine/program_estimate.h"
#include "replay_commands.h"
#include "run_files.h"

namespace leiterbahn::cli {

// What the window shows after loading the picture (--info), as lines of
// "label: value" with "." as the decimal separator. Reads no parameter file.
std::string InfoText(const TCliOptions& options);

// The job of a conversion without writing it, the one the window would run:
// machine values from the parameter file with the options' overrides, the
// window's settings from the options, the picture loaded and transformed
// (conversion_inputs.h), its size and the pitches of its load (for --replay
// with --verify).
TGCodeJob LoadJob(const TCliOptions& options);

struct TConversion {
  std::string OutputFileName;
  TCheckResult Check;             // --verify and --backplot on the written program
  bool ToStandardOutput = false;  // the summary then goes to standard error
  // Measured from the bytes as they were written; missing when quiet.
  std::optional<TGCodeSummary> Summary;
  // With acceleration and stops, made when the summary is; missing with the
  // reason when the replay refuses the written program (a tool command typed
  // with G91, for instance).
  std::optional<TProgramEstimate> Estimate;
  std::string EstimateRefusal;
  std::string OrderChoice;  // "Reihenfolge: automatisch": the plan chosen and the runner-up
};

// "-", or a name of the file that standard output is (/dev/stdout, or the
// file it was redirected to).
bool IsStandardOutput(const std::string& output);

// Reads the parameter file and the picture, applies the transforms in order,
// writes the program (and the picture when asked) and, unless quiet,
// measures what is written as it is written and estimates its machine time.
// Refuses (ERefusedRun) a run in which one file has two roles. The program
// and the saved picture are written into temporary files in their targets'
// folders that take the targets' names only once complete; standard output
// is written directly. Every failure throws, and leaves the targets as they were.
TConversion Convert(const TCliOptions& options);

// "<name> ausgegeben: <lines> Zeilen, <bytes> Bytes, ..." on one line.
std::string SummaryText(const TConversion& conversion);

}  // namespace leiterbahn::cli

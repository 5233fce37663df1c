// The converter's warnings on standard error about machine values it reads
// otherwise than they stand: lines of the parameter file that resemble a key
// and are ignored, and numbers that the lenient integer rule reads as another
// number. The program is written as without them.
//
//   const auto lines = ReadParameterFile(fields, options.Params);
//   PrintValueWarnings(options, lines, fields);
//   // Warnung: --offset-x "-10.5" wird als 10 gelesen: ...
#pragma once

#include <string>
#include <vector>

#include "cli_options.h"
#include "job/controller_profile.h"
#include "job/parameter_file.h"
#include "raster/ring_writer.h"

namespace leiterbahn::cli {

// `values` are the file's with the options' overrides; a number is named by
// the option that gave it, else by its key.
void PrintValueWarnings(const TCliOptions& options, const std::vector<TParameterLineWarning>& lines,
                        const TParameterFields& values);

// The line a profile whose plain S is below its full power gets on standard
// error once its program is written: "Hinweis: S255 sind bei grbl mit
// $30=1000 25,5 % Leistung; volle Leistung: --laser-power 100%\n"; empty
// for any other run (the run's typed values, TProgramPlan::Settings).
std::string PowerShareNotice(const TControllerSettings& settings);

// The pairs of copper regions that rings written with --accept-narrow-gaps
// leave joined, if any.
void PrintAcceptedNarrowGaps(const TRingPlan& plan, const TGCodeJob& job);

}  // namespace leiterbahn::cli

// The raster G-code generator: one run writes one program for the picture,
// its pitches and the job values the window holds when "G-Code speichern" is
// pressed. The file holds a header, an optional homing block, an optional
// outline 2 mm outside the picture, the raster block (one X move per run of
// equal pixels, one return per picture line) and a trailer.
//
//   TGCodeJob job;                      // filled from the window's controls
//   job.OutputFileName = "board.gcode";
//   ...
//   Generate(job, [](int line) { ... }, [](const std::string& name) { ... });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "job/gcode_job.h"
#include "raster/program_output.h"

namespace leiterbahn {

struct TRingPlan;  // ring_writer.h

// A run refused before its file is opened.
class EGCodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kNoPictureLoadedMessage =
    "Es ist kein Bild geladen. Bitte zuerst eine BMP-Datei laden";

using TGCodeProgress = std::function<void(std::int32_t line)>;
using TGCodeFinished = std::function<void(const std::string& outputFileName)>;

// Writes the program. progress(y) is called at the start of every picture
// line y = 1 ... Height; finished(OutputFileName) once the file is closed
// and under its name with all its bytes, and not when closing it fails.
// Throws EGCodeError when no picture is loaded,
// EControllerValueError for a controller or raster path value that is not
// allowed (both before the file is opened) and EInOutError when the file
// cannot be created or written; the file is closed in every case. Either
// callback may be empty. The controller texts choose the program's form:
// classic (the default), grbl, Marlin or LinuxCNC, and the path raster
// (raster_paths.h) or, for a profile, the band raster (band_raster.h); a job
// with a line interval is written at that interval (interval_job.h). A
// profile's Z mode mills (mill_form.h), refusing a bad mill value
// (EControllerValueError) before the file is opened.
// "Isolation:" puts rings in place of the raster (ring_writer.h), refusing
// before the file is opened a bad isolation value (EControllerValueError)
// and copper that the beam cannot part (ENarrowGapsError).
void Generate(const TGCodeJob& job, const TGCodeProgress& progress, const TGCodeFinished& finished);

// The same run with the program's output made by open() once the run may
// start (a file with the caller's buffer and write mode, or a follower:
// program_output.h), and closed before finished().
using TProgramOpener = std::function<std::unique_ptr<TProgramOutput>()>;
void Generate(const TGCodeJob& job, const TProgramOpener& open, const TGCodeProgress& progress,
              const TGCodeFinished& finished);

// With "Isolation:" the rings take the raster's place (ring_writer.h). A
// caller that makes one job's program twice (the converter's run that
// writes and the one its summary follows) plans the rings once, after the
// run's other checks, which refuse it as Generate does; a raster job has
// none (nullptr). Generate with rings nullptr plans them itself.
std::shared_ptr<const TRingPlan> PlanRunRings(const TGCodeJob& job);
void Generate(const TGCodeJob& job, const TRingPlan* rings, const TProgramOpener& open, const TGCodeProgress& progress,
              const TGCodeFinished& finished);

}  // namespace leiterbahn

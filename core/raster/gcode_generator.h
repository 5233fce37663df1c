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
//   // or, with a measure following the program (program_measure.h):
//   const TProgramPlan plan = PlanProgram(job);
//   WriteProgram(plan, open, progress, {&measure, nullptr});
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "io/line_follower.h"
#include "job/controller_profile.h"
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

using TGCodeFinished = std::function<void(const std::string& outputFileName)>;
// Makes the program's output once the run may start: a file with the
// caller's buffer and write mode, or a follower (program_output.h).
using TProgramOpener = std::function<std::unique_ptr<TProgramOutput>()>;

// A job's run, planned once for every program made of it: the job at its
// line interval (interval_job.h), its controller and path values, and its
// isolation rings (ring_writer.h), planned after the run's other checks.
struct TProgramPlan {
  TGCodeJob Job;
  TControllerSettings Settings;
  std::shared_ptr<const TRingPlan> Rings;  // nullptr: the raster
};

// Refuses a run before anything is opened: EGCodeError when no picture is
// loaded, EControllerValueError for a controller, raster path, mill, order,
// line interval or isolation value that is not allowed (and for a command
// that the firmware would read as two lines), ENarrowGapsError for copper
// that the beam cannot part.
TProgramPlan PlanProgram(const TGCodeJob& job);

// Who follows the program as it is made, beside the run that writes it:
// a second run of the same plan on a thread of its own, which writes
// nothing and hands its lines to Follower (following_run.h), calling
// Progress (may be empty) at the start of each of its picture lines.
struct TProgramFollowing {
  TLineFollower* Follower = nullptr;  // nullptr: nobody follows
  TGCodeProgress Progress;
};

// What became of the following run: the error it ended with, or none.
// The follower (a measure) holds the program's figures.
struct TWrittenProgram {
  std::exception_ptr FollowingError;
};

// The one entry that writes a program: starts the following run, writes
// the planned program to the output open() makes, closes it, and waits for
// the following run. progress(y) is called at the start of every picture
// line y = 1 ... Height. Throws EInOutError when the output cannot be
// made or written; the output is closed and the following run stopped in
// every case. The controller values choose the program's form: classic
// (the default), grbl, Marlin or LinuxCNC (controller_profile.h), and the
// path raster (raster_paths.h) or, for a profile, the band raster
// (band_raster.h); a profile's Z mode mills (raster/mill_form.h);
// "Isolation:" puts rings in place of the raster.
TWrittenProgram WriteProgram(const TProgramPlan& plan, const TProgramOpener& open, const TGCodeProgress& progress,
                             const TProgramFollowing& following = {});

// Plans and writes the job's program: to the job's OutputFileName, or to
// the output open() makes. finished(OutputFileName) is called once the
// output is closed (a file under its name with all its bytes), and not when
// closing it fails. Throws what PlanProgram and WriteProgram throw. Either
// callback may be empty.
void Generate(const TGCodeJob& job, const TGCodeProgress& progress, const TGCodeFinished& finished,
              const TProgramOpener& open = nullptr);

}  // namespace leiterbahn

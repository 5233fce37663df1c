// The command line of leiterbahn-cli: which picture, which files, which
// window settings and which machine values a run uses. Long options take
// "--name value" or "--name=value"; short ones "-o value" or "-ovalue", and
// flags may be grouped ("-qh"). "--" ends the options.
//
//   TCliOptions options = ParseCliOptions({"-o", "out.gcode", "--rotate", "board.bmp"});
//   // options.Picture == "board.bmp", options.Transforms == {TTransform::Rotate}
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "job/estimate_values.h"
#include "raster/gcode_generator.h"
#include "job/parameter_file.h"
#include "picture/picture_loader.h"

namespace leiterbahn::cli {

// The window's three picture buttons.
enum class TTransform {
  Invert,  // "Invertiere BMP"
  Flip,    // "Spiegele BMP": upside down
  Rotate,  // "Drehe BMP": a quarter turn anticlockwise
};

// A machine value given on the command line in place of the parameter file's.
struct TFieldOverride {
  std::string TParameterFields::*Field;
  std::string Text;  // as the window takes a typed text: Latin-1 bytes
};

// The picture's name for standard input.
inline constexpr const char* kStandardInputName = "-";

struct TCliOptions {
  std::string Picture;                         // kStandardInputName: read from standard input
  std::string Output;                          // derived from a regular file's name when not given
  bool OutputGiven = false;                    // -o named it, also as '', which names no file and fails as such
  std::string Params = kParameterFileName;
  bool ParamsGiven = false;                    // -p named the file
  int Unit = kUnitCm;                          // as the window starts
  std::optional<std::int32_t> Dpi;             // --dpi: the picture's resolution in place of the file's
  std::optional<std::string> BoardOutline;     // --board-outline: a Gerber layer whose extent is the frame
  std::optional<std::string> Drill;            // --drill: an Excellon file whose holes are marked
  int ToolMode = kToolModeLaser;               // as the window starts
  bool Outline = true;
  bool PauseAfterOutline = true;
  bool Homing = true;
  bool AcceptNarrowGaps = false;               // isolation rings although copper lies closer than the beam
  std::vector<TTransform> Transforms;          // in the order given
  std::vector<TFieldOverride> Overrides;       // in the order given; a later one wins
  std::optional<std::string> SavePicture;
  TEstimateValues Machine;                     // --accel, --max-rate, --junction-deviation, --idle-delay
  std::optional<std::string> Estimate;         // --estimate: the program to estimate, no picture
  std::optional<std::string> Backplot;         // PNG of what the program works
  bool BackplotTravel = false;                 // the back-plot shows the travel moves too
  bool Verify = false;                         // the program is checked against the picture's cells
  std::optional<std::string> Replay;           // a program to read instead of writing one
  std::optional<double> Pitch;                 // mm per back-plot cell for --replay without picture
  bool Info = false;
  bool Quiet = false;
  bool Help = false;
  bool Version = false;
};

// A command line that cannot be understood; the message says why, in German.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The arguments without the program's name. Without -o, a picture that is
// standard input, a pipe or a device gives no output name, and the run is
// refused unless it only shows --info.
TCliOptions ParseCliOptions(const std::vector<std::string>& arguments);

// The picture's path with the extension of its file name replaced by
// ".gcode"; a dot in a folder name is left alone.
std::string DefaultOutputName(const std::string& picture);

// The back-plot's cell of a program replayed without a picture.
inline constexpr double kDefaultReplayPitch = 0.1;

// What --help prints: the usage, every option of the table in option_table.h
// with its help, and how the converter reads and reports.
std::string HelpText();

}  // namespace leiterbahn::cli

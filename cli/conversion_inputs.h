// What a run of the converter reads before it writes anything, as the window
// has it when "G-Code speichern" is pressed: the machine values (the
// parameter file under the options' overrides) with the estimate's machine
// values beside them, the window's settings from the options, and the
// picture as the job scans it: its classes read straight from the file, or
// its pixels loaded and transformed when a run needs them.
//
//   const TMachineValues machine = ReadMachineValues(options);
//   TConversionPicture picture = ReadConversionPicture(options, IntegerValue(machine.Fields.Threshold));
//   TGCodeJob job = BuildJob(machine.Fields, JobSettingsOf(options), std::move(picture.Source));
#pragma once

#include <cstdint>
#include <memory>

#include "cli_options.h"
#include "job/job_builder.h"
#include "job/parameter_file.h"
#include "machine/program_estimate.h"
#include "picture/bmp_reader.h"
#include "picture/picture_loader.h"

namespace leiterbahn::cli {

struct TMachineValues {
  TParameterFields Fields;
  // The controller ("Steuerung:") decides how G4 and G0 are timed and
  // whether the machine waits after every stop.
  TEstimateSettings Estimate;
};

// Reads the parameter file (for --estimate only when -p names it or when it
// is there: a missing default file is no error there) and lays the options'
// overrides over it. Throws the parameter file's errors, EMachineValueError
// for a key whose value the estimate cannot use and EControllerValueError
// for a controller that is not one of the profiles.
TMachineValues ReadMachineValues(const TCliOptions& options);

// An option that only a profile reads, given for the classic program, is a
// usage error (EUsageError) that names it: --mirror (its board lies
// otherwise, placement.h), --laser-power and --max-power (its power is the
// laser-on command's). A controller that is not one of the profiles is left
// to the run, which names it.
void RefuseProfileOptionsOfTheClassicProgram(const TCliOptions& options, const TParameterFields& fields);

// The load of "BMP Laden" without its preview copy: the converter keeps one
// picture only, and the scale needs no more than its size and resolution.
TPictureState LoadPictureOnce(const TCliOptions& options);

// The window's check boxes and choices, and the output name.
TJobSettings JobSettingsOf(const TCliOptions& options);

struct TConversionPicture {
  TJobPictureSource Source;
  std::uint16_t ResolutionField = 0;  // of the file: the saved picture's resolution
  // The rows still being read (TLoadedClasses): dropping it stops the reading.
  std::shared_ptr<TRowReader> Reading;
};

// The picture at the machine values' threshold. A run that saves the
// picture loads its 24-bit pixels, transforms them in the options' order and
// classes them once; any other reads only their classes, straight from the
// file without the picture ever being held, under the inverted threshold
// rule after an odd number of inverts, and turns and flips the classes.
TConversionPicture ReadConversionPicture(const TCliOptions& options, std::int32_t threshold);
// The same, or a Gerber layer drawn into its classes where the picture is
// one (known by its content): in the frame of --board-outline or of its own
// extent and a margin, at --dpi or "Gerber-Aufloesung:", with the holes of
// --drill marked by "Bohrmarke:". A run that saves the picture loads the
// layer's as pixels. The frame and the holes are named on standard error.
TConversionPicture ReadConversionPicture(const TCliOptions& options, const TParameterFields& fields);

}  // namespace leiterbahn::cli

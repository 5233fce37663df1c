#include "conversion.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "picture/bmp_reader.h"
#include "picture/bmp_writer.h"
#include "clock_text.h"
#include "estimate_command.h"
#include "io/file_identity.h"
#include "picture/flip_rotate.h"
#include "raster/following_run.h"
#include "job/gcode_job.h"
#include "picture/invert_bitmap.h"
#include "io/number_text.h"
#include "job/parameter_file.h"
#include "machine/program_measure.h"
#include "progress_bar.h"
#include "io/text_file.h"
#include "raster/program_output.h"
#include "io/user_texts.h"

namespace leiterbahn::cli {

namespace {

// The load of "BMP Laden" without its preview copy: the converter keeps one
// picture only, and the scale needs no more than its size and resolution.
TPictureState LoadPictureOnce(const TCliOptions& options) {
  TPictureState state;
  state.LoadedBitmap = options.Picture == kStandardInputName ? ReadBmpStream(stdin, options.Picture)
                                                             : ReadBmpFile(options.Picture);
  state.PictureRead = true;
  ComputeScale(state.LoadedBitmap, options.Unit, state.Scale);
  return state;
}

// The window's buttons; the flip in place, so that a large picture is not held twice.
void ApplyTransform(TTransform transform, TBitmap24& picture) {
  switch (transform) {
    case TTransform::Invert: InvertBitmap(picture); break;
    case TTransform::Flip: FlipReverseInPlace(true, false, picture); break;
    case TTransform::Rotate: picture = Rotate90(90, picture); break;
  }
}

TParameterFields ReadMachineValues(const TCliOptions& options) {
  TParameterFields fields;
  ReadParameterFile(fields, options.Params);
  for (const TFieldOverride& override : options.Overrides) fields.*override.Field = override.Text;
  return fields;
}

// The converter writes its program in large blocks: most of a large
// conversion's time would otherwise go to the system calls of small writes.
constexpr std::size_t kProgramBufferBytes = 64 * 1024;

TOpenFile OpenProgram(const std::string& output) {
  if (IsStandardOutput(output)) return TOpenFile::StandardOutput();
  return TOpenFile::ForWriting(output, TWriteMode::ReplaceWhenComplete);
}

// A file error of the saved picture names the picture's file.
template <typename Action>
void AsSavedPictureError(const std::string& path, Action action) {
  try {
    action();
  } catch (const EInOutError& error) {
    throw EInOutError(error.ErrorCode(), PictureNotSavedText(path, error.what()));
  }
}

// The picture's bytes in a temporary file beside the target, which takes the
// target's name when the caller closes it.
TOpenFile WriteSavedPicture(const std::string& path, const TBitmap24& picture, std::int32_t pixelsPerMetre) {
  std::optional<TOpenFile> file;
  AsSavedPictureError(path, [&] {
    file = TOpenFile::ForWriting(path, TWriteMode::ReplaceWhenComplete);
    WriteBitmap24(*file, picture, pixelsPerMetre);
  });
  return std::move(*file);
}

// The same file by name, by another spelling or through a link. A file that
// does not exist yet is compared by its name with the links of its folder
// followed.
bool NameTheSameFile(const std::string& a, const std::string& b) {
  if (IsSameFile(a, b)) return true;
  std::error_code errorA, errorB;
  const std::filesystem::path pathA = std::filesystem::weakly_canonical(std::filesystem::absolute(a, errorA), errorA);
  const std::filesystem::path pathB = std::filesystem::weakly_canonical(std::filesystem::absolute(b, errorB), errorB);
  return !errorA && !errorB && pathA == pathB;
}

struct TRunFile {
  const char* Role;
  std::string Path;
};

// Refuses, before anything is opened for writing, a run in which one file
// has two of the roles output, saved picture, picture and parameter file.
void RefuseOneFileInTwoRoles(const TCliOptions& options) {
  std::vector<TRunFile> files;
  if (!IsStandardOutputName(options.Output)) files.push_back({kRoleProgram, options.Output});
  if (options.SavePicture) files.push_back({kRoleSavedPicture, *options.SavePicture});
  if (!IsStandardOutputName(options.Picture)) files.push_back({kRolePicture, options.Picture});
  files.push_back({kRoleParameterFile, options.Params});
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::size_t j = i + 1; j < files.size(); ++j) {
      if (!files[i].Path.empty() && !files[j].Path.empty() && NameTheSameFile(files[i].Path, files[j].Path))
        throw ERefusedRun(SameFileText(files[i].Role, files[i].Path, files[j].Role, files[j].Path));
    }
  }
}

}  // namespace

bool IsStandardOutputName(const std::string& name) { return name == "-"; }

bool IsStandardOutput(const std::string& output) {
  return IsStandardOutputName(output) || IsSameFile(output, "/dev/stdout");
}

std::string InfoText(const TCliOptions& options) {
  const TLoadDisplay shown = MakeLoadDisplay(LoadPictureOnce(options), '.');
  return "Pixelzahl Breite: " + shown.Width + "\n" +
         "Pixelzahl Höhe: " + shown.Height + "\n" +
         "DPI: " + shown.Dpi + "\n" +
         "Breite in mm: " + shown.WidthMm + "\n" +
         "Höhe in mm: " + shown.HeightMm + "\n" +
         "Y-Zeilenabstand in mm: " + shown.PitchY + "\n";
}

TGCodeJob MakeJob(const TCliOptions& options, const TParameterFields& fields, const TBitmap24& picture,
                  const TScaleInfo& scale) {
  TJobSettings settings;
  settings.OutputFileName = options.Output;
  settings.ToolMode = options.ToolMode;
  settings.Outline = options.Outline;
  settings.PauseAfterOutline = options.PauseAfterOutline;
  settings.Homing = options.Homing;
  return BuildJob(fields, settings, {picture, scale, true});
}

namespace {

struct TLoadedJob {
  TGCodeJob Job;
  std::uint16_t ResolutionField = 0;
  TEstimateSettings EstimateSettings;
  // The picture's rows, still being read while the program is made from the first of them.
  std::shared_ptr<TRowReader> Reading;
};

// A run that turns, flips, inverts or saves the picture needs its 24-bit
// pixels; any other needs only their classes, which are read straight from
// the file without the picture ever being held.
bool NeedsPixels(const TCliOptions& options) { return !options.Transforms.empty() || options.SavePicture; }

TLoadedClasses ReadClassesOnce(const TCliOptions& options, std::int32_t threshold) {
  const TPixelClassifier classes(threshold);
  return options.Picture == kStandardInputName ? ReadBmpClassesStream(stdin, options.Picture, classes)
                                               : ReadBmpClassesFile(options.Picture, classes);
}

TLoadedJob LoadJobOnce(const TCliOptions& options) {
  // The window reads its parameter file at start-up, before any load. A
  // machine value of the estimate that cannot be used fails here too.
  const TParameterFields fields = ReadMachineValues(options);
  const TEstimateSettings estimateSettings = EstimateSettingsOf(options, fields);
  if (!NeedsPixels(options)) {
    const std::int32_t threshold = IntegerValue(fields.Threshold);
    TLoadedClasses loaded = ReadClassesOnce(options, threshold);
    const std::shared_ptr<const TClassedPicture> classes = loaded.Classes;
    TScaleInfo scale;
    ComputeScale(classes->Width(), classes->Height(), loaded.ResolutionField, options.Unit, scale);
    TGCodeJob job = MakeJob(options, fields, TBitmap24(), scale);
    job.Width = classes->Width();
    job.Height = classes->Height();
    job.Picture = TJobPicture::Classed(classes, threshold);
    return {std::move(job), loaded.ResolutionField, estimateSettings, std::move(loaded.Reading)};
  }
  TPictureState state = LoadPictureOnce(options);
  TBitmap24 picture = std::move(state.LoadedBitmap.Picture);
  for (const TTransform transform : options.Transforms) ApplyTransform(transform, picture);
  TGCodeJob job = MakeJob(options, fields, picture, state.Scale);
  job.Picture = std::move(picture);  // the job keeps the converter's one picture
  return {std::move(job), state.LoadedBitmap.ResolutionField, estimateSettings, nullptr};
}

}  // namespace

TGCodeJob LoadJob(const TCliOptions& options) {
  TLoadedJob loaded = LoadJobOnce(options);
  loaded.Job.Picture.AwaitRows();  // the job outlives the reading
  return std::move(loaded.Job);
}

TConversion Convert(const TCliOptions& options) {
  RefuseOneFileInTwoRoles(options);
  const TLoadedJob loaded = LoadJobOnce(options);
  const TGCodeJob& job = loaded.Job;
  TConversion conversion;
  conversion.OutputFileName = job.OutputFileName;
  conversion.ToStandardOutput = IsStandardOutput(options.Output);

  // The program's runs and the check of the written program scan one set of
  // classes: a picture held as pixels is classed once, here.
  const std::int32_t threshold = IntegerValue(job.ThresholdText);
  TGCodeJob runJob = job;
  runJob.Picture = TJobPicture::Classed(job.Picture.ClassesAt(threshold), threshold);
  // The summary's measure follows a second run of the same program on a
  // thread of its own, which writes nothing.
  std::optional<TProgramMeasure> measure;
  if (!options.Quiet) {
    TEstimateSettings estimate = loaded.EstimateSettings;
    estimate.TimeWithoutForcedStops = false;  // the summary gives the time with the stops only
    measure.emplace(ToolSwitchesOf(job), estimate);
  }
  // Opened first: its errors are the run's first file errors, as in the window.
  auto out =
      std::make_unique<TFileOutput>(TTextFileWriter(OpenProgram(options.Output), {.BufferSize = kProgramBufferBytes}));
  // Written whole before the program is made, so that a picture that cannot
  // be saved stops the run before its longest part; it takes its name with
  // the program.
  std::optional<TOpenFile> savedPicture;
  if (options.SavePicture)
    savedPicture = WriteSavedPicture(*options.SavePicture, *job.Picture, loaded.ResolutionField);
  {
    // The bar shows whichever run is behind; it outlives the measure's run.
    TProgressBar bar(job.Height, !options.Quiet, measure ? 2 : 1);
    std::optional<TFollowingRun> following;
    if (measure) following.emplace(runJob, *measure, [&bar](std::int32_t line) { bar.Show(line, 1); });
    Generate(
        runJob, [&out] { return std::move(out); }, [&bar](std::int32_t line) { bar.Show(line); }, nullptr);
    if (following) following->Finish();
  }
  if (savedPicture) AsSavedPictureError(*options.SavePicture, [&] { savedPicture->Close(); });
  if (measure) {
    TMeasuredProgram measured = measure->Finish();
    conversion.Summary = measured.Summary;
    conversion.Estimate = std::move(measured.Estimate);
    conversion.EstimateRefusal = std::move(measured.EstimateRefusal);
  }
  conversion.Check = CheckWrittenProgram(options, runJob);
  return conversion;
}

std::string SummaryText(const TConversion& conversion) {
  std::string text =
      (IsStandardOutputName(conversion.OutputFileName) ? "Standardausgabe" : conversion.OutputFileName) + " ausgegeben";
  if (!conversion.Summary) return text;
  const TGCodeSummary& s = *conversion.Summary;
  text += ": " + std::to_string(s.Lines) + " Zeilen, " + std::to_string(s.Bytes) + " Bytes, Weg mit Laser ein " +
          FormatFixed(s.WorkMm, 2, '.') + " mm, Leerweg " + FormatFixed(s.TravelMm, 2, '.') +
          " mm, Maschinenzeit " + ClockText(s.Seconds) + " (h:mm:ss) bei den programmierten Vorschüben, ";
  if (conversion.Estimate) text += EstimatePhrase(*conversion.Estimate);
  else text += "ohne Beschleunigung (keine Schätzung: " + conversion.EstimateRefusal + ")";
  return text;
}

}  // namespace leiterbahn::cli

#include "conversion.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "picture/bmp_writer.h"
#include "conversion_inputs.h"
#include "estimate_command.h"
#include "io/clock_text.h"
#include "io/file_identity.h"
#include "raster/gcode_generator.h"
#include "job/job_builder.h"
#include "io/number_text.h"
#include "machine/program_measure.h"
#include "progress_bar.h"
#include "value_warnings.h"
#include "io/text_file.h"
#include "raster/program_output.h"
#include "raster/ring_writer.h"
#include "io/user_texts.h"

namespace leiterbahn::cli {

namespace {

// The converter writes its program in large blocks: most of a large
// conversion's time would otherwise go to the system calls of small writes.
constexpr std::size_t kProgramBufferBytes = 64 * 1024;

// A file error of the program names its file; standard output and an empty
// name have none to give.
template <typename Action>
decltype(auto) AsProgramError(const std::string& output, const Action& action) {
  if (output.empty() || IsStandardOutputName(output)) return action();
  return NamingTheFile([&](const std::string& reason) { return FileNotWrittenText(kRoleProgram, output, reason); },
                       action);
}

TOpenFile OpenProgram(const std::string& output) {
  if (IsStandardOutput(output)) return TOpenFile::StandardOutput();
  return AsProgramError(output, [&] { return TOpenFile::ForWriting(output, TWriteMode::ReplaceWhenComplete); });
}

// A file error of the saved picture names the picture's file.
template <typename Action>
void AsSavedPictureError(const std::string& path, const Action& action) {
  NamingTheFile([&](const std::string& reason) { return PictureNotSavedText(path, reason); }, action);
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

}  // namespace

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

namespace {

struct TLoadedJob {
  TGCodeJob Job;
  std::uint16_t ResolutionField = 0;
  TEstimateSettings EstimateSettings;
  // The picture's rows, still being read while the program is made from the first of them.
  std::shared_ptr<TRowReader> Reading;
};

// Machine values, the picture and the job, in the order of "G-Code speichern".
TLoadedJob LoadJobOnce(const TCliOptions& options) {
  // The window reads its parameter file at start-up, before any load. A
  // machine value of the estimate that cannot be used fails here too.
  const TMachineValues machine = ReadMachineValues(options);
  RefuseMirrorOfTheClassicProgram(options, machine.Fields);
  TConversionPicture picture = ReadConversionPicture(options, IntegerValue(machine.Fields.Threshold));
  TGCodeJob job = BuildJob(machine.Fields, JobSettingsOf(options), std::move(picture.Source));
  return {std::move(job), picture.ResolutionField, machine.Estimate, std::move(picture.Reading)};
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

  // The program's runs and the check of the written program scan the job's
  // one set of classes (a picture held as pixels was classed once, at its
  // load), resampled once when a line interval asks for it; isolation rings
  // are planned once for both runs.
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
  const TProgramPlan plan = PlanProgram(job);
  if (plan.Rings) PrintAcceptedNarrowGaps(*plan.Rings, plan.Job);
  {
    // The bar shows whichever run is behind; it outlives the measure's run.
    TProgressBar bar(plan.Job.Height, !options.Quiet, measure ? 2 : 1);
    TProgramFollowing following;
    if (measure) following = {&*measure, [&bar](std::int32_t line) { bar.Show(line, 1); }};
    TWrittenProgram written;
    AsProgramError(options.Output, [&] {
      written = WriteProgram(
          plan, [&out] { return std::move(out); }, [&bar](std::int32_t line) { bar.Show(line); }, following);
    });
    if (written.FollowingError) std::rethrow_exception(written.FollowingError);
  }
  if (savedPicture) AsSavedPictureError(*options.SavePicture, [&] { savedPicture->Close(); });
  if (measure) {
    TMeasuredProgram measured = measure->Finish();
    conversion.Summary = measured.Summary;
    conversion.Estimate = std::move(measured.Estimate);
    conversion.EstimateRefusal = std::move(measured.EstimateRefusal);
  }
  conversion.Check = CheckWrittenProgram(options, plan);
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

#include "conversion.h"

#include <filesystem>

#include "bmp_reader.h"
#include "bmp_writer.h"
#include "clock_text.h"
#include "estimate_command.h"
#include "flip_rotate.h"
#include "gcode_job.h"
#include "invert_bitmap.h"
#include "number_text.h"
#include "parameter_file.h"
#include "progress_bar.h"

namespace leiterbahn::cli {

namespace {

// The load of "BMP Laden" without its preview copy: the converter keeps one
// picture only, and the scale needs no more than its size and resolution.
TPictureState LoadPictureOnce(const TCliOptions& options) {
  TPictureState state;
  state.LoadedBitmap = ReadBmpFile(options.Picture);
  state.PictureRead = true;
  ComputeScale(state.LoadedBitmap, options.Unit, state.Scale);
  return state;
}

// The same core calls as the window's buttons.
void ApplyTransform(TTransform transform, TBitmap24& picture) {
  switch (transform) {
    case TTransform::Invert: InvertBitmap(picture); break;
    case TTransform::Flip: picture = FlipReverse(true, false, picture); break;
    case TTransform::Rotate: picture = Rotate90(90, picture); break;
  }
}

TParameterFields ReadMachineValues(const TCliOptions& options) {
  TParameterFields fields;
  ReadParameterFile(fields, options.Params);
  for (const TFieldOverride& override : options.Overrides) fields.*override.Field = override.Text;
  return fields;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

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
};

TLoadedJob LoadJobOnce(const TCliOptions& options) {
  // The window reads its parameter file at start-up, before any load. A
  // machine value of the estimate that cannot be used fails here too.
  const TParameterFields fields = ReadMachineValues(options);
  const TEstimateSettings estimateSettings = EstimateSettingsOf(options, fields);
  TPictureState state = LoadPictureOnce(options);
  TBitmap24 picture = std::move(state.LoadedBitmap.Picture);
  for (const TTransform transform : options.Transforms) ApplyTransform(transform, picture);
  TGCodeJob job = MakeJob(options, fields, picture, state.Scale);
  job.Picture = std::move(picture);  // the job keeps the converter's one picture
  return {std::move(job), state.LoadedBitmap.ResolutionField, estimateSettings};
}

}  // namespace

TGCodeJob LoadJob(const TCliOptions& options) { return LoadJobOnce(options).Job; }

TConversion Convert(const TCliOptions& options) {
  const TLoadedJob loaded = LoadJobOnce(options);
  const TGCodeJob& job = loaded.Job;
  {
    TProgressBar bar(job.Height, !options.Quiet);
    Generate(job, [&bar](std::int32_t line) { bar.Show(line); }, nullptr);
  }
  if (options.SavePicture)
    SaveBitmap24(*options.SavePicture, *job.Picture, loaded.ResolutionField);

  TConversion conversion;
  conversion.OutputFileName = job.OutputFileName;
  if (!options.Quiet && IsRegularFile(job.OutputFileName)) {
    conversion.Summary = MeasureGCodeFile(job.OutputFileName, ToolSwitchesOf(job));
    try {
      conversion.Estimate = EstimateGCodeFile(job.OutputFileName, loaded.EstimateSettings);
    } catch (const EReplayError& refusal) {
      conversion.EstimateRefusal = refusal.what();
    }
  }
  conversion.Check = CheckWrittenProgram(options, job);
  return conversion;
}

std::string SummaryText(const TConversion& conversion) {
  std::string text = conversion.OutputFileName + " ausgegeben";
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

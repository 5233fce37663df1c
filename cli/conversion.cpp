#include "conversion.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "bmp_reader.h"
#include "bmp_writer.h"
#include "flip_rotate.h"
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

bool IsRegularFile(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

std::string ClockText(double seconds) {
  const long long total = std::llround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return text;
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

TGCodeJob MakeJob(const TCliOptions& options, const TParameterFields& fields, TBitmap24 picture,
                  const TScaleInfo& scale) {
  TGCodeJob job;
  job.OffsetXText = fields.OffsetX;
  job.OffsetYText = fields.OffsetY;
  job.OffsetZText = fields.OffsetZ;
  job.LaserSpeedText = fields.LaserSpeed;
  job.RapidSpeedText = fields.RapidSpeed;
  job.ZSpeedText = fields.ZSpeed;
  job.ThresholdText = fields.Threshold;
  job.LaserOnText = fields.LaserOn;
  job.LaserOffText = fields.LaserOff;
  job.MaxAccelerationText = fields.MaxAcceleration;
  job.DefaultAccelerationText = fields.DefaultAcceleration;
  job.OutputFileName = options.Output;
  job.ToolMode = options.ToolMode;
  job.Outline = options.Outline;
  job.PauseAfterOutline = options.PauseAfterOutline;
  job.Homing = options.Homing;
  // The scan covers the picture as transformed, as the window's does.
  job.Width = picture.Width();
  job.Height = picture.Height();
  job.PitchX = scale.PitchX;
  job.PitchY = scale.PitchY;
  job.Picture = std::move(picture);
  job.PictureLoaded = true;
  return job;
}

TConversion Convert(const TCliOptions& options) {
  // The window reads its parameter file at start-up, before any load.
  const TParameterFields fields = ReadMachineValues(options);
  TPictureState state = LoadPictureOnce(options);
  TBitmap24 picture = std::move(state.LoadedBitmap.Picture);
  for (const TTransform transform : options.Transforms) ApplyTransform(transform, picture);

  const TGCodeJob job = MakeJob(options, fields, std::move(picture), state.Scale);
  {
    TProgressBar bar(job.Height, !options.Quiet);
    Generate(job, [&bar](std::int32_t line) { bar.Show(line); }, nullptr);
  }
  if (options.SavePicture)
    SaveBitmap24(*options.SavePicture, job.Picture, state.LoadedBitmap.ResolutionField);

  TConversion conversion;
  conversion.OutputFileName = job.OutputFileName;
  if (!options.Quiet && IsRegularFile(job.OutputFileName))
    conversion.Summary = MeasureGCodeFile(job.OutputFileName, ToolSwitchesOf(job));
  return conversion;
}

std::string SummaryText(const TConversion& conversion) {
  std::string text = conversion.OutputFileName + " ausgegeben";
  if (!conversion.Summary) return text;
  const TGCodeSummary& s = *conversion.Summary;
  text += ": " + std::to_string(s.Lines) + " Zeilen, " + std::to_string(s.Bytes) + " Bytes, Weg mit Laser ein " +
          FormatFixed(s.WorkMm, 2, '.') + " mm, Leerweg " + FormatFixed(s.TravelMm, 2, '.') +
          " mm, Maschinenzeit " + ClockText(s.Seconds) +
          " (h:mm:ss) bei den programmierten Vorschüben, ohne Beschleunigung";
  return text;
}

}  // namespace leiterbahn::cli

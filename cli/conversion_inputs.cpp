#include "conversion_inputs.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "job/controller_profile.h"
#include "picture/flip_rotate.h"
#include "picture/invert_bitmap.h"
#include "picture/pixel_class.h"
#include "value_warnings.h"

namespace leiterbahn::cli {

namespace {

bool Exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

bool ReadsParameterFile(const TCliOptions& options) {
  return !options.Estimate || options.ParamsGiven || Exists(options.Params);
}

TEstimateSettings EstimateSettingsOf(const TCliOptions& options, const TParameterFields& fields) {
  TEstimateSettings settings;
  settings.Values = Overlay(EstimateValuesOf(fields), options.Machine);
  const TFirmwareTiming timing = FirmwareTimingOf(ParseController(fields.Controller, kControllerKeyName));
  if (timing.DwellInSeconds) settings.DwellUnit = TDwellUnit::Seconds;
  if (timing.RapidAtMaximumRate) settings.RapidRate = TRapidRate::MaximumRate;
  return settings;
}

// The window's buttons; the flip in place, so that a large picture is not held twice.
void ApplyTransform(TTransform transform, TBitmap24& picture) {
  switch (transform) {
    case TTransform::Invert: InvertBitmap(picture); break;
    case TTransform::Flip: FlipReverseInPlace(true, false, picture); break;
    case TTransform::Rotate: picture = Rotate90(90, picture); break;
  }
}

bool NeedsPixels(const TCliOptions& options) { return !options.Transforms.empty() || options.SavePicture; }

TLoadedClasses ReadClassesOnce(const TCliOptions& options, std::int32_t threshold) {
  const TPixelClassifier classes(threshold);
  return options.Picture == kStandardInputName ? ReadBmpClassesStream(stdin, options.Picture, classes)
                                               : ReadBmpClassesFile(options.Picture, classes);
}

}  // namespace

TMachineValues ReadMachineValues(const TCliOptions& options) {
  TMachineValues machine;
  std::vector<TParameterLineWarning> lines;
  if (ReadsParameterFile(options)) lines = ReadParameterFile(machine.Fields, options.Params);
  for (const TFieldOverride& override : options.Overrides) machine.Fields.*override.Field = override.Text;
  // An estimate uses none of the numbers the lenient rule reads: only the
  // file's lines that resemble a key are worth a warning there.
  PrintValueWarnings(options, lines, options.Estimate ? TParameterFields{} : machine.Fields);
  machine.Estimate = EstimateSettingsOf(options, machine.Fields);
  return machine;
}

TPictureState LoadPictureOnce(const TCliOptions& options) {
  TPictureState state;
  state.LoadedBitmap = options.Picture == kStandardInputName ? ReadBmpStream(stdin, options.Picture)
                                                             : ReadBmpFile(options.Picture);
  state.PictureRead = true;
  ComputeScale(state.LoadedBitmap, options.Unit, state.Scale);
  return state;
}

TJobSettings JobSettingsOf(const TCliOptions& options) {
  TJobSettings settings;
  settings.OutputFileName = options.Output;
  settings.ToolMode = options.ToolMode;
  settings.Outline = options.Outline;
  settings.PauseAfterOutline = options.PauseAfterOutline;
  settings.Homing = options.Homing;
  return settings;
}

TConversionPicture ReadConversionPicture(const TCliOptions& options, std::int32_t threshold) {
  if (!NeedsPixels(options)) {
    TLoadedClasses loaded = ReadClassesOnce(options, threshold);
    return {TJobPictureSource::OfClasses(std::move(loaded.Classes), threshold, loaded.ResolutionField, options.Unit),
            loaded.ResolutionField, std::move(loaded.Reading)};
  }
  TPictureState state = LoadPictureOnce(options);
  TBitmap24 picture = std::move(state.LoadedBitmap.Picture);
  for (const TTransform transform : options.Transforms) ApplyTransform(transform, picture);
  // The job keeps the converter's one picture: its pixels for the saved
  // picture, its classes for the program's runs and the check.
  return {TJobPictureSource(TJobPicture::Classed(std::move(picture), threshold), state.Scale),
          state.LoadedBitmap.ResolutionField, nullptr};
}

}  // namespace leiterbahn::cli

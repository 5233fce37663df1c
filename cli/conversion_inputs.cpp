#include "conversion_inputs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "io/number_text.h"
#include "machine/program_estimate.h"
#include "picture/classed_transforms.h"
#include "picture/flip_rotate.h"
#include "picture/invert_bitmap.h"
#include "io/user_texts.h"
#include "picture/pixel_class.h"
#include "run_files.h"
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
  TEstimateSettings settings = leiterbahn::EstimateSettingsOf(fields);
  settings.Values = Overlay(settings.Values, options.Machine);
  return settings;
}

// Under "cm" the divisor is a tenth of the resolution, so the 72 that takes
// its place gives the sizes of a file at 720 dpi; under "mm" those of a file
// at 72 dpi, which "mm" makes a tenth of their true size.
std::string NoResolutionText(const TScaleInfo& scale, int unit) {
  const std::string asIf = unit == kUnitMm ? "unter „mm“ wie eine Datei mit " + std::to_string(kDefaultDpi) +
                                                 " dpi und so ein Zehntel ihrer wahren Größe"
                                           : "unter „cm“ wie eine Datei mit " + std::to_string(kDefaultDpi * 10) +
                                                 " dpi";
  return "Hinweis: Das Bild nennt keine Auflösung; gerechnet wird mit " + std::to_string(kDefaultDpi) + " dpi, " +
         asIf + ": " + FormatFixed(scale.PitchX, 5, '.') + " mm je Pixel. Mit --dpi N gilt die Auflösung N.\n";
}

// The scale of the load: at the file's resolution, or at --dpi's in its
// place. A file without one is said on standard error, since its sizes are
// rarely the intended ones.
TScaleInfo ScaleOfLoad(const TCliOptions& options, std::int32_t width, std::int32_t height,
                       std::uint16_t resolutionField) {
  TScaleInfo scale;
  if (options.Dpi) ComputeScaleAtDpi(width, height, *options.Dpi, options.Unit, scale);
  else ComputeScale(width, height, resolutionField, options.Unit, scale);
  if (scale.DefaultUsed) std::fputs(NoResolutionText(scale, options.Unit).c_str(), stderr);
  return scale;
}

// The window's buttons; the flip in place, so that a large picture is not held twice.
void ApplyTransform(TTransform transform, TBitmap24& picture) {
  switch (transform) {
    case TTransform::Invert: InvertBitmap(picture); break;
    case TTransform::Flip: FlipReverseInPlace(true, false, picture); break;
    case TTransform::Rotate: picture = Rotate90(90, picture); break;
  }
}

// Only a saved picture needs the 24-bit pixels: the transforms act on the classes.
bool NeedsPixels(const TCliOptions& options) { return options.SavePicture.has_value(); }

// An invert commutes with turns and flips, so the inverts come first, and an
// even number of them cancel out.
TThresholdRule RuleAfter(const std::vector<TTransform>& transforms) {
  const auto inverts = std::count(transforms.begin(), transforms.end(), TTransform::Invert);
  return inverts % 2 == 1 ? TThresholdRule::Inverted : TThresholdRule::Plain;
}

// The turns and flips in the options' order; the picture before each is let
// go once its successor is made, so that no more than two are ever held.
std::shared_ptr<const TClassedPicture> TurnedAndFlipped(std::shared_ptr<const TClassedPicture> classes,
                                                        const std::vector<TTransform>& transforms) {
  for (const TTransform transform : transforms) {
    if (transform == TTransform::Rotate) classes = std::make_shared<const TClassedPicture>(TurnedQuarter(*classes));
    if (transform == TTransform::Flip) classes = std::make_shared<const TClassedPicture>(Flipped(*classes));
  }
  return classes;
}

TLoadedClasses ReadClassesOnce(const TCliOptions& options, const TPixelClassifier& classes) {
  return options.Picture == kStandardInputName ? ReadBmpClassesStream(stdin, options.Picture, classes)
                                               : ReadBmpClassesFile(options.Picture, classes);
}

// The classes of the picture as the transforms leave it. Untransformed, its
// rows are still read while the run starts; transformed, they are all read
// first. The pitches are those of the load, before any turn.
TConversionPicture ReadConversionClasses(const TCliOptions& options, std::int32_t threshold) {
  TLoadedClasses loaded = ReadClassesOnce(options, TPixelClassifier(threshold, RuleAfter(options.Transforms)));
  const TScaleInfo scale = ScaleOfLoad(options, loaded.Classes->Width(), loaded.Classes->Height(), loaded.ResolutionField);
  if (options.Transforms.empty())
    return {TJobPictureSource(TJobPicture::Classed(std::move(loaded.Classes), threshold), scale),
            loaded.ResolutionField, std::move(loaded.Reading)};
  loaded.Classes->AwaitRows();
  loaded.Reading.reset();
  std::shared_ptr<const TClassedPicture> classes = TurnedAndFlipped(std::move(loaded.Classes), options.Transforms);
  return {TJobPictureSource(TJobPicture::Classed(std::move(classes), threshold), scale), loaded.ResolutionField,
          nullptr};
}

}  // namespace

TMachineValues ReadMachineValues(const TCliOptions& options) {
  TMachineValues machine;
  std::vector<TParameterLineWarning> lines;
  if (ReadsParameterFile(options))
    lines = NamingTheFile(
        [&](const std::string& reason) { return FileNotReadText(kRoleParameterFile, options.Params, reason); },
        [&] { return ReadParameterFile(machine.Fields, options.Params); });
  for (const TFieldOverride& override : options.Overrides) machine.Fields.*override.Field = override.Text;
  // An estimate uses none of the numbers the lenient rule reads: only the
  // file's lines that resemble a key are worth a warning there.
  PrintValueWarnings(options, lines, options.Estimate ? TParameterFields{} : machine.Fields);
  machine.Estimate = EstimateSettingsOf(options, machine.Fields);
  return machine;
}

void RefuseMirrorOfTheClassicProgram(const TCliOptions& options, const TParameterFields& fields) {
  const bool mirrorGiven = std::any_of(options.Overrides.begin(), options.Overrides.end(),
                                       [](const TFieldOverride& o) { return o.Field == &TParameterFields::Mirror; });
  if (!mirrorGiven) return;
  try {
    if (ParseController(fields.Controller, kControllerKeyName) != TController::Classic) return;
  } catch (const EControllerValueError&) {
    return;
  }
  throw EUsageError(
      "--mirror gilt nur mit einem Steuerungsprofil (--controller oder \"Steuerung:\"); das klassische Programm "
      "legt die oberste Bildzeile auf das kleinste Y, dort stellt --flip eine Oberseite richtig");
}

TPictureState LoadPictureOnce(const TCliOptions& options) {
  TPictureState state;
  state.LoadedBitmap = options.Picture == kStandardInputName ? ReadBmpStream(stdin, options.Picture)
                                                             : ReadBmpFile(options.Picture);
  state.PictureRead = true;
  state.Scale = ScaleOfLoad(options, state.LoadedBitmap.Picture.Width(), state.LoadedBitmap.Picture.Height(),
                            state.LoadedBitmap.ResolutionField);
  return state;
}

TJobSettings JobSettingsOf(const TCliOptions& options) {
  TJobSettings settings;
  settings.OutputFileName = options.Output;
  settings.ToolMode = options.ToolMode;
  settings.Outline = options.Outline;
  settings.PauseAfterOutline = options.PauseAfterOutline;
  settings.Homing = options.Homing;
  settings.AcceptNarrowGaps = options.AcceptNarrowGaps;
  return settings;
}

TConversionPicture ReadConversionPicture(const TCliOptions& options, std::int32_t threshold) {
  if (!NeedsPixels(options)) return ReadConversionClasses(options, threshold);
  TPictureState state = LoadPictureOnce(options);
  TBitmap24 picture = std::move(state.LoadedBitmap.Picture);
  for (const TTransform transform : options.Transforms) ApplyTransform(transform, picture);
  // The job keeps the converter's one picture: its pixels for the saved
  // picture, its classes for the program's runs and the check.
  return {TJobPictureSource(TJobPicture::Classed(std::move(picture), threshold), state.Scale),
          state.LoadedBitmap.ResolutionField, nullptr};
}

}  // namespace leiterbahn::cli

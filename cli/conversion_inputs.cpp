#include "conversion_inputs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "io/number_text.h"
#include "machine/program_estimate.h"
#include "picture/board_reader.h"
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

std::string NoResolutionNotice(const TScaleInfo& scale, int unit) {
  return "Hinweis: " + NoResolutionText(scale, unit) + " Mit --dpi N gilt die Auflösung N.\n";
}

// The scale of the load: at the file's resolution, or at --dpi's in its
// place. A file without one is said on standard error, since its sizes are
// rarely the intended ones.
TScaleInfo ScaleOfLoad(const TCliOptions& options, std::int32_t width, std::int32_t height,
                       std::uint16_t resolutionField) {
  TScaleInfo scale;
  if (options.Dpi) ComputeScaleAtDpi(width, height, *options.Dpi, options.Unit, scale);
  else ComputeScale(width, height, resolutionField, options.Unit, scale);
  if (scale.DefaultUsed) std::fputs(NoResolutionNotice(scale, options.Unit).c_str(), stderr);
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

// ---- A board's CAD files in place of the picture -------------------------

bool NamesBoardFile(const TCliOptions& options) {
  return options.Picture != kStandardInputName && IsBoardFile(options.Picture);
}

// --dpi, else "Gerber-Aufloesung:", else kDefaultGerberDpi.
std::int32_t GerberDpiOf(const TCliOptions& options, const std::string& keyText) {
  return options.Dpi ? *options.Dpi : leiterbahn::GerberDpiOf(keyText);
}

TBoardRequest BoardRequestOf(const TCliOptions& options, const TParameterFields& fields) {
  TBoardRequest request;
  request.Layer = options.Picture;
  request.Outline = options.BoardOutline;
  request.Drill = options.Drill;
  request.Dpi = GerberDpiOf(options, fields.GerberDpi);
  request.Mark = ParseDrillMark(fields.DrillMark.empty() ? kDefaultDrillMark : fields.DrillMark, kDrillMarkKeyName);
  return request;
}

// The run names the frame, so that two layers of one board can be seen to share it.
void PrintBoardLines(const TCliOptions& options, const TBoardPicture& board) {
  if (options.Quiet) return;
  std::string text = options.Picture + ": " + FrameText(board.Frame) + ", " + std::to_string(board.Frame.Dpi) +
                     " dpi\n";
  if (options.Drill)
    text += *options.Drill + ": " + std::to_string(board.Holes.size()) + " Löcher, " + std::to_string(board.Marks) +
            " Bohrmarken\n";
  std::fputs(text.c_str(), stderr);
}

void Invert(TClassedPicture& classes) {
  for (std::int32_t y = 0; y < classes.Height(); ++y) {
    std::uint64_t* words = classes.RowWords(y);
    for (std::size_t w = 0; w < classes.WordsPerRow(); ++w) words[w] = ~words[w];
  }
}

// The board's classes as the transforms leave them.
TConversionPicture ReadBoardClasses(const TCliOptions& options, const TParameterFields& fields,
                                    std::int32_t threshold) {
  TBoardPicture board = ReadBoardApart(BoardRequestOf(options, fields));
  PrintBoardLines(options, board);
  if (RuleAfter(options.Transforms) == TThresholdRule::Inverted) Invert(*board.Classes);
  std::shared_ptr<const TClassedPicture> classes = TurnedAndFlipped(std::move(board.Classes), options.Transforms);
  return {TJobPictureSource(TJobPicture::Classed(std::move(classes), threshold), ScaleOf(board.Frame)),
          ResolutionFieldOf(board.Frame), nullptr};
}

// "BMP Laden" of a board: its picture in 24 bits.
TPictureState LoadBoardOnce(const TCliOptions& options, const TParameterFields& fields) {
  TPictureState state;
  PrintBoardLines(options, LoadBoardPicture(BoardRequestOf(options, fields), state, false));
  return state;
}

// The loaded picture's pixels transformed in the options' order. The job
// keeps the converter's one picture: its pixels for the saved picture, its
// classes for the program's runs and the check.
TConversionPicture TransformedPixels(TPictureState state, const TCliOptions& options, std::int32_t threshold) {
  TBitmap24 picture = std::move(state.LoadedBitmap.Picture);
  for (const TTransform transform : options.Transforms) ApplyTransform(transform, picture);
  return {TJobPictureSource(TJobPicture::Classed(std::move(picture), threshold), state.Scale),
          state.LoadedBitmap.ResolutionField, nullptr};
}

void RefuseBoardFilesWithAPicture(const TCliOptions& options) {
  if (options.BoardOutline || options.Drill)
    throw EUsageError("--board-outline und --drill gelten nur mit einer Gerber-Lage als BILD, nicht mit " +
                      options.Picture);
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

namespace {

bool Given(const TCliOptions& options, std::string TParameterFields::*field) {
  return std::any_of(options.Overrides.begin(), options.Overrides.end(),
                     [field](const TFieldOverride& o) { return o.Field == field; });
}

bool IsClassicProgram(const TParameterFields& fields) {
  try {
    return ParseController(fields.Controller, kControllerKeyName) == TController::Classic;
  } catch (const EControllerValueError&) {
    return false;  // the run refuses the controller itself
  }
}

// What the classic program does in place of each option, for its refusal.
struct TProfileOption {
  std::string TParameterFields::*Field;
  const char* Refusal;
};
constexpr TProfileOption kProfileOptions[] = {
    {&TParameterFields::Mirror,
     "--mirror gilt nur mit einem Steuerungsprofil (--controller oder \"Steuerung:\"); das klassische Programm "
     "legt die oberste Bildzeile auf das kleinste Y, dort stellt --flip eine Oberseite richtig"},
    {&TParameterFields::LaserPower,
     "--laser-power gilt nur mit einem Steuerungsprofil (--controller oder \"Steuerung:\"); das klassische Programm "
     "schaltet mit dem Laser-ein Kommando, dort gibt --laser-on \"M3 S...\" die Leistung"},
    {&TParameterFields::MaxPower,
     "--max-power gilt nur mit einem Steuerungsprofil (--controller oder \"Steuerung:\"); das klassische Programm "
     "schaltet mit dem Laser-ein Kommando, dort gibt --laser-on \"M3 S...\" die Leistung"},
    {&TParameterFields::Order,
     "--order gilt nur mit einem Steuerungsprofil (--controller oder \"Steuerung:\"); das klassische Programm "
     "arbeitet jede Bildzeile an ihrem Zellabstand"},
    {&TParameterFields::LineInterval,
     "--line-interval gilt nur mit einem Steuerungsprofil (--controller oder \"Steuerung:\"); das klassische "
     "Programm arbeitet jede Bildzeile an ihrem Zellabstand"},
};

}  // namespace

void RefuseProfileOptionsOfTheClassicProgram(const TCliOptions& options, const TParameterFields& fields) {
  for (const TProfileOption& option : kProfileOptions)
    if (Given(options, option.Field) && IsClassicProgram(fields)) throw EUsageError(option.Refusal);
}

TPictureState LoadPictureOnce(const TCliOptions& options) {
  // --info reads no parameter file: the layer at --dpi or the default.
  if (NamesBoardFile(options)) return LoadBoardOnce(options, TParameterFields{});
  RefuseBoardFilesWithAPicture(options);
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

TConversionPicture ReadConversionPicture(const TCliOptions& options, const TParameterFields& fields) {
  const std::int32_t threshold = IntegerValue(fields.Threshold);
  if (!NamesBoardFile(options)) {
    RefuseBoardFilesWithAPicture(options);
    return ReadConversionPicture(options, threshold);
  }
  if (!NeedsPixels(options)) return ReadBoardClasses(options, fields, threshold);
  return TransformedPixels(LoadBoardOnce(options, fields), options, threshold);
}

TConversionPicture ReadConversionPicture(const TCliOptions& options, std::int32_t threshold) {
  if (!NeedsPixels(options)) return ReadConversionClasses(options, threshold);
  return TransformedPixels(LoadPictureOnce(options), options, threshold);
}

}  // namespace leiterbahn::cli

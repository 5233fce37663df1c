#include "picture/picture_loader.h"

#include <cmath>

#include "io/number_text.h"

namespace leiterbahn {

namespace {

constexpr double kInchesPerMetre = 39.370079;

double RoundHalfToEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2) == 0 ? below : below + 1;
}

std::int32_t DpiOf(std::uint16_t resolutionField) {
  return static_cast<std::int32_t>(RoundHalfToEven(resolutionField / kInchesPerMetre));
}

}  // namespace

std::int32_t ReadBitmapDpi(const TLoadedBitmap& loaded) { return DpiOf(loaded.ResolutionField); }

void ComputeScale(const TLoadedBitmap& loaded, int unitIndex, TScaleInfo& scale) {
  ComputeScale(loaded.Picture.Width(), loaded.Picture.Height(), loaded.ResolutionField, unitIndex, scale);
}

void ComputeScale(std::int32_t width, std::int32_t height, std::uint16_t resolutionField, int unitIndex,
                  TScaleInfo& scale) {
  ComputeScaleAtDpi(width, height, DpiOf(resolutionField), unitIndex, scale);
}

// Under "cm" the divisor is a tenth of the resolution, so the 72 that takes
// its place gives the sizes of a file at 720 dpi; under "mm" those of a file
// at 72 dpi, which "mm" makes a tenth of their true size.
std::string NoResolutionText(const TScaleInfo& scale, int unitIndex) {
  const std::string asIf = unitIndex == kUnitMm ? "unter „mm“ wie eine Datei mit " + std::to_string(kDefaultDpi) +
                                                      " dpi und so ein Zehntel ihrer wahren Größe"
                                                : "unter „cm“ wie eine Datei mit " + std::to_string(kDefaultDpi * 10) +
                                                      " dpi";
  return "Das Bild nennt keine Auflösung; gerechnet wird mit " + std::to_string(kDefaultDpi) + " dpi, " + asIf + ": " +
         FormatFixed(scale.PitchX, 5, '.') + " mm je Pixel.";
}

void ComputeScaleAtDpi(std::int32_t width, std::int32_t height, std::int32_t dpi, int unitIndex, TScaleInfo& scale) {
  TScaleInfo next = scale;
  next.Dpi = dpi;
  next.Divisor = unitIndex == kUnitMm ? next.Dpi : next.Dpi / 10.0;
  // The 72 replaces the divisor, not the resolution: under "cm" a file
  // without resolution is scaled as if it had 720 dpi.
  next.DefaultUsed = next.Divisor == 0;
  if (next.DefaultUsed) next.Divisor = kDefaultDpi;
  next.WidthMm = width / next.Divisor * 2.54;
  next.HeightMm = height / next.Divisor * 2.54;
  // 0 / 0 has no value; the pitches computed so far stay as they were.
  if (width == 0) {
    scale = next;
    throw EInvalidOp();
  }
  next.PitchX = next.WidthMm / width;
  if (height == 0) {
    scale = next;
    throw EInvalidOp();
  }
  next.PitchY = next.HeightMm / height;
  scale = next;
}

void LoadPicture(const std::string& path, int unitIndex, TPictureState& state) {
  state.LoadedBitmap = TLoadedBitmap{};
  state.PictureRead = false;
  state.LoadedBitmap = ReadBmpFile(path);
  state.Preview = state.LoadedBitmap.Picture;
  state.PictureRead = true;
  ComputeScale(state.LoadedBitmap, unitIndex, state.Scale);
}

TLoadDisplay MakeLoadDisplay(const TPictureState& state, char decimalSeparator) {
  const TScaleInfo& scale = state.Scale;
  TLoadDisplay display;
  display.Width = std::to_string(state.LoadedBitmap.Picture.Width());
  display.Height = std::to_string(state.LoadedBitmap.Picture.Height());
  display.Dpi = scale.DefaultUsed ? kDefaultDpiText : FormatFixed(scale.Dpi, 2, decimalSeparator);
  display.WidthMm = FormatFixed(scale.WidthMm, 2, decimalSeparator);
  display.HeightMm = FormatFixed(scale.HeightMm, 2, decimalSeparator);
  display.PitchY = FormatFixed(scale.PitchY, 5, decimalSeparator);
  return display;
}

}  // namespace leiterbahn

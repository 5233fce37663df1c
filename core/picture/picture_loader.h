// Picture loading and scale: a load reads the BMP file into the loaded
// picture, makes the preview copy that the transforms act on and the
// generator reads, and works out the resolution, the size in millimetres and
// the pitches (mm per pixel) the generator uses.
//
//   TPictureState state;                      // owned by the window
//   LoadPicture("board.bmp", kUnitCm, state); // throws on failure
//   TLoadDisplay shown = MakeLoadDisplay(state, ',');
//   // shown.Dpi == "300,00", shown.PitchY == "0,08467"
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "picture/bitmap24.h"
#include "picture/bmp_reader.h"

namespace leiterbahn {

// RadioGroup1 "Maßeinheit-BMP".
enum : int {
  kUnitMm = 0,
  kUnitCm = 1,  // selected at start-up
};

// The result of the scale computation of a load.
struct TScaleInfo {
  std::int32_t Dpi = 0;      // resolution read from the file; 0 when it has none
  double Divisor = 0;        // pixels per inch used for the sizes
  bool DefaultUsed = false;  // the divisor was 0 and 72 took its place
  double WidthMm = 0;        // "Breite in mm"
  double HeightMm = 0;       // "Höhe in mm"
  double PitchX = 0;         // mm per pixel along X; 0 before the first load
  double PitchY = 0;         // mm per pixel along Y; 0 before the first load
};

// A division that has no result: an empty picture's pitches (0 / 0).
class EInvalidOp : public std::runtime_error {
 public:
  EInvalidOp() : std::runtime_error("Invalid floating point operation") {}
};

// What a load works on; the window owns it for its lifetime.
struct TPictureState {
  TLoadedBitmap LoadedBitmap;  // only its size and resolution are used after the load
  TBitmap24 Preview;           // the copy the transforms act on and the generator reads
  TScaleInfo Scale;            // of the last load
  bool PictureRead = false;    // the last load read its file (the preview was replaced)
};

// bytes 38 and 39 / 39.370079, rounded half to even.
std::int32_t ReadBitmapDpi(const TLoadedBitmap& loaded);

// The scale of a loaded picture under a unit: Dpi, Divisor (Dpi for mm,
// Dpi / 10 for cm, 72 when that is 0), the sizes, then the pitches. An empty
// picture raises EInvalidOp at the pitches, which keep their old values while
// the fields before them are updated. unitIndex other than kUnitMm counts as cm.
void ComputeScale(const TLoadedBitmap& loaded, int unitIndex, TScaleInfo& scale);
// The same for a picture of that size and resolution field, read as its classes.
void ComputeScale(std::int32_t width, std::int32_t height, std::uint16_t resolutionField, int unitIndex,
                  TScaleInfo& scale);
// The same at a resolution the user gives in place of the file's (the
// converter's --dpi): Dpi is dpi, and the divisor follows from it under the
// unit as from a file's. A dpi of 0 is a file's missing resolution.
void ComputeScaleAtDpi(std::int32_t width, std::int32_t height, std::int32_t dpi, int unitIndex, TScaleInfo& scale);

// The divisor that takes the place of 0 (DefaultUsed), whatever the unit:
// under "cm" the sizes are then those of a file at ten times this resolution.
inline constexpr std::int32_t kDefaultDpi = 72;

// What a load without a resolution (DefaultUsed) is scaled as, for the
// user: "Das Bild nennt keine Auflösung; gerechnet wird mit 72 dpi, unter
// „cm“ wie eine Datei mit 720 dpi: 0.03528 mm je Pixel." Its sizes are
// rarely the intended ones.
std::string NoResolutionText(const TScaleInfo& scale, int unitIndex);

// A load, in this order: the loaded picture is emptied; the file is read (a
// failure throws EBmpError and leaves the preview and the scale as they were);
// the preview becomes a copy; the scale is computed (ComputeScale).
void LoadPicture(const std::string& path, int unitIndex, TPictureState& state);

// The display texts of a load, with the user's decimal separator.
struct TLoadDisplay {
  std::string Width;     // Edit1: pixels
  std::string Height;    // Edit2: pixels
  std::string Dpi;       // Edit4: FormatFixed(Dpi, 2) or "72  (default)"
  std::string WidthMm;   // Edit5: FormatFixed(WidthMm, 2)
  std::string HeightMm;  // Edit6: FormatFixed(HeightMm, 2)
  std::string PitchY;    // Edit7: FormatFixed(PitchY, 5)
};

inline constexpr const char* kDefaultDpiText = "72  (default)";

TLoadDisplay MakeLoadDisplay(const TPictureState& state, char decimalSeparator);

}  // namespace leiterbahn

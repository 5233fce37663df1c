// libFuzzer target: any bytes as a BMP file, then the scale of what was read.
// A load may only succeed or fail with the reader's own errors.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "bmp_reader.h"
#include "picture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace leiterbahn;
  try {
    // Four million pixels at most: larger pictures take only more time, not other paths.
    const TLoadedBitmap loaded = ReadBmp(std::span<const std::uint8_t>(data, size), std::int64_t{1} << 22);
    const TBitmap24& picture = loaded.Picture;
    if (!picture.Empty()) {
      // Touch the first and last pixel so that a wrong size shows up.
      volatile std::uint8_t first = picture.Row(0)[0];
      volatile std::uint8_t last = picture.Row(picture.Height() - 1)[picture.RowBytes() - 1];
      (void)first;
      (void)last;
    }
    for (int unit : {kUnitMm, kUnitCm}) {
      TScaleInfo scale;
      try {
        ComputeScale(loaded, unit, scale);
      } catch (const EInvalidOp&) {
        if (!picture.Empty()) std::abort();  // only an empty picture has no pitches
      }
    }
  } catch (const EBmpError& error) {
    if (error.Kind() == TBmpError::CannotOpen) std::abort();  // no file is opened here
  }
  return 0;
}

// libFuzzer target: any bytes as a BMP file, then the scale of what was read.
// A load may only succeed or fail with the reader's own errors, and the same
// bytes read as a stream (as a file or a pipe is read) give the same outcome,
// as do the same bytes read as their pixels' classes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "picture/bmp_reader.h"
#include "picture/picture_loader.h"

namespace {

// Four million pixels at most: larger pictures take only more time, not other paths.
constexpr std::int64_t kMaxFuzzPixels = std::int64_t{1} << 22;

struct TOutcome {
  std::optional<leiterbahn::TLoadedBitmap> Loaded;
  std::string Error;
};

template <typename Read>
TOutcome Outcome(Read read) {
  try {
    return {read(), ""};
  } catch (const leiterbahn::EBmpError& error) {
    return {std::nullopt, error.what()};
  }
}

// The bytes through a stream opened on memory (POSIX fmemopen), read by the
// same decoder through its file source.
void ExpectTheStreamToAgree(const std::uint8_t* data, std::size_t size) {
  using namespace leiterbahn;
  if (size == 0) return;  // fmemopen needs a buffer
  std::FILE* stream = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (stream == nullptr) std::abort();
  TFileBytes source(stream);
  const TOutcome fromStream = Outcome([&] { return ReadBmp(source, kMaxFuzzPixels); });
  const TOutcome fromMemory =
      Outcome([&] { return ReadBmp(std::span<const std::uint8_t>(data, size), kMaxFuzzPixels); });
  if (fromStream.Error != fromMemory.Error || fromStream.Loaded.has_value() != fromMemory.Loaded.has_value())
    std::abort();
  if (fromStream.Loaded && (!(fromStream.Loaded->Picture == fromMemory.Loaded->Picture) ||
                            fromStream.Loaded->ResolutionField != fromMemory.Loaded->ResolutionField))
    std::abort();
}

// Read as classes, the bytes fail alike or give the classes of the picture's pixels.
void ExpectTheClassesToAgree(const std::uint8_t* data, std::size_t size) {
  using namespace leiterbahn;
  const TPixelClassifier classes(128);
  std::optional<TLoadedClasses> classed;
  std::string error;
  try {
    TMemoryBytes source(std::span<const std::uint8_t>(data, size));
    classed = ReadBmpClasses(source, classes, kMaxFuzzPixels);
  } catch (const EBmpError& e) {
    error = e.what();
  }
  const TOutcome decoded =
      Outcome([&] { return ReadBmp(std::span<const std::uint8_t>(data, size), kMaxFuzzPixels); });
  if (error != decoded.Error || classed.has_value() != decoded.Loaded.has_value()) std::abort();
  if (!classed) return;
  const TBitmap24& picture = decoded.Loaded->Picture;
  const TClassedPicture& got = *classed->Classes;
  if (got.Width() != picture.Width() || got.Height() != picture.Height()) std::abort();
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    const TClassedRow row = got.Row(y);
    for (std::int32_t x = 0; x < picture.Width(); ++x)
      if (row.At(x) != classes.At(picture.Row(y), x)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace leiterbahn;
  ExpectTheStreamToAgree(data, size);
  ExpectTheClassesToAgree(data, size);
  try {
    const TLoadedBitmap loaded = ReadBmp(std::span<const std::uint8_t>(data, size), kMaxFuzzPixels);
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

#include "picture/bmp_reader.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>

#include "io/file_access.h"
#include "picture/bmp_headers.h"
#include "picture/bmp_rle.h"
#include "picture/bmp_row_reader.h"
#include "picture/bmp_rows.h"

namespace leiterbahn {

namespace {

using bmp::TBmpLayout;
using bmp::THeaderBytes;

TBitmap24 AllocatePicture(const TBmpLayout& layout) {
  try {
    return TBitmap24(layout.Width, layout.Height);  // black: rows the file lacks stay black
  } catch (const std::bad_alloc&) {
    throw EBmpError(TBmpError::OutOfMemory, PictureOutOfMemoryText(layout.Width, layout.Height));
  }
}

TClassedPicture AllocateClasses(const TBmpLayout& layout, TPixelClass fill) {
  try {
    return TClassedPicture(layout.Width, layout.Height, fill);
  } catch (const std::bad_alloc&) {
    throw EBmpError(TBmpError::OutOfMemory, PictureOutOfMemoryText(layout.Width, layout.Height));
  }
}

// Passes over what lies between the headers and the pixel data; false when
// the data offset lies beyond the file's end, which leaves the picture black.
bool SkipToData(TByteSource& source, const THeaderBytes& head, const TBmpLayout& layout) {
  const std::size_t gap = layout.DataOffset - head.Size();
  return source.Skip(gap) == gap;
}

std::uint16_t ResolutionFieldOf(const TBmpLayout& layout) { return layout.CoreHeader ? 0 : layout.ResolutionField; }

[[noreturn]] void FailToOpen(const std::string& path, int error) {
  std::error_code ignored;
  std::string fullPath = std::filesystem::absolute(path, ignored).lexically_normal().string();
  if (fullPath.empty()) fullPath = path;
  throw EBmpError(TBmpError::CannotOpen, FileNotOpenedText(fullPath, error));
}

// A file's or a stream's bytes, read by read(); memory beyond the
// picture's is named by the file.
template <typename Read>
auto ReadNamed(const std::string& name, Read read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    throw EBmpError(TBmpError::OutOfMemory, OutOfMemoryReadingText(name));
  }
}

// The file at path opened for reading, with its size when it is a regular
// file. A pipe or a device has no size; it is read in growing pieces instead.
struct TPictureFile {
  std::unique_ptr<TFileBytes> Source;
  std::optional<std::uintmax_t> RegularSize;
};

TPictureFile OpenPictureFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) FailToOpen(path, EISDIR);
  errno = 0;
  std::FILE* file = CurrentFileCalls().Open(path.c_str(), "rb");
  if (file == nullptr) FailToOpen(path, errno);
  std::optional<std::uintmax_t> size;
  if (std::filesystem::is_regular_file(path, error)) {
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (!error) size = bytes;
  }
  return {std::make_unique<TFileBytes>(file, true, size.value_or(0)), size};
}

// The headers, then what follows them read by rest(head, layout); no bytes
// at all are an empty picture, a read error is "Stream-Lesefehler".
template <typename Empty, typename Rest>
auto ReadAfterHeaders(TByteSource& source, std::int64_t maxPixels, Empty empty, Rest rest) {
  try {
    THeaderBytes head(source);
    if (!head.ReadTo(bmp::kFileHeaderSize + 4) && head.Size() == 0) return empty();
    const TBmpLayout layout = bmp::ReadHeaders(head, maxPixels);
    return rest(head, layout);
  } catch (const EByteSourceError&) {
    bmp::FailTruncated();
  }
}

TLoadedClasses NoClasses() { return {std::make_shared<TClassedPicture>(), 0, {}}; }

TLoadedClasses ReadClassesForward(TByteSource& source, const THeaderBytes& head, const TBmpLayout& layout,
                                  const TPixelClassifier& classes) {
  TLoadedClasses loaded;
  loaded.ResolutionField = ResolutionFieldOf(layout);
  auto classed = std::make_shared<TClassedPicture>(AllocateClasses(layout, classes.Classify(0, 0, 0)));
  if (layout.Width > 0 && layout.Height > 0 && SkipToData(source, head, layout)) {
    if (bmp::IsRunLengthEncoded(layout)) {
      bmp::ClassRle(source, layout, classes, *classed);
    } else {
      bmp::ClassUncompressed(source, layout, classes, *classed);
    }
  }
  loaded.Classes = std::move(classed);
  return loaded;
}

}  // namespace

TLoadedBitmap ReadBmp(TByteSource& source, std::int64_t maxPixels) {
  return ReadAfterHeaders(
      source, maxPixels, [] { return TLoadedBitmap{}; },
      [&](const THeaderBytes& head, const TBmpLayout& layout) {
        TLoadedBitmap loaded;
        loaded.Picture = AllocatePicture(layout);
        loaded.ResolutionField = ResolutionFieldOf(layout);
        if (!loaded.Picture.Empty() && SkipToData(source, head, layout)) {
          if (bmp::IsRunLengthEncoded(layout)) {
            bmp::DecodeRle(source, layout, loaded.Picture);
          } else {
            bmp::DecodeUncompressed(source, layout, loaded.Picture);
          }
        }
        return loaded;
      });
}

TLoadedClasses ReadBmpClasses(TByteSource& source, const TPixelClassifier& classes, std::int64_t maxPixels) {
  return ReadAfterHeaders(source, maxPixels, NoClasses, [&](const THeaderBytes& head, const TBmpLayout& layout) {
    return ReadClassesForward(source, head, layout, classes);
  });
}

TLoadedBitmap ReadBmp(std::span<const std::uint8_t> file, std::int64_t maxPixels) {
  TMemoryBytes source(file);
  return ReadBmp(source, maxPixels);
}

TLoadedBitmap ReadBmpFile(const std::string& path) {
  const TPictureFile file = OpenPictureFile(path);
  return ReadNamed(path, [&] { return ReadBmp(*file.Source); });
}

TLoadedBitmap ReadBmpStream(std::FILE* stream, const std::string& name) {
  TFileBytes source(stream, false);
  return ReadNamed(name, [&] { return ReadBmp(source); });
}

TLoadedClasses ReadBmpClassesFile(const std::string& path, const TPixelClassifier& classes) {
  TPictureFile file = OpenPictureFile(path);
  TByteSource& source = *file.Source;
  return ReadNamed(path, [&] {
    return ReadAfterHeaders(source, kMaxBmpPixels, NoClasses, [&](const THeaderBytes& head, const TBmpLayout& layout) {
      if (!file.RegularSize || bmp::IsRunLengthEncoded(layout) || layout.Width == 0 || layout.Height == 0)
        return ReadClassesForward(source, head, layout, classes);
      TLoadedClasses loaded;
      loaded.ResolutionField = ResolutionFieldOf(layout);
      // Rows the file lacks are made black by the reader, which touches every row first.
      auto classed = std::make_shared<TClassedPicture>(AllocateClasses(layout, TPixelClass::Free));
      loaded.Classes = classed;
      loaded.Reading = std::make_shared<TRowReader>(std::move(file.Source), layout, *file.RegularSize, classes,
                                                    std::move(classed), path);
      return loaded;
    });
  });
}

TLoadedClasses ReadBmpClassesStream(std::FILE* stream, const std::string& name, const TPixelClassifier& classes) {
  TFileBytes source(stream, false);
  return ReadNamed(name, [&] { return ReadBmpClasses(source, classes); });
}

}  // namespace leiterbahn

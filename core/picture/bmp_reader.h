// Our own reader of Windows BMP files. It accepts the 12-byte OS/2 core
// header and the Windows info headers of 40, 108 and 124 bytes; 1, 4, 8, 16,
// 24 and 32 bits per pixel uncompressed, bit-field pixels at 16 and 32 bits,
// and RLE8 and RLE4. Every picture comes out as an upright TBitmap24, each
// pixel in its own colour. Files are input like any other: every size, offset
// and count is checked against the bytes present before it is used. One
// decoder reads every kind forward from a TByteSource, so a file, a pipe and
// the same bytes in memory decode alike, and a file is never held whole.
// The parts: the headers (bmp_headers.h), uncompressed and bit-field rows
// (bmp_rows.h), RLE (bmp_rle.h), rows read on a thread (bmp_row_reader.h).
//
//   TLoadedBitmap loaded = ReadBmpFile("board.bmp");   // throws EBmpError
//   loaded.Picture.Width();
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "io/user_texts.h"  // the texts of the errors below
#include "picture/bitmap24.h"
#include "picture/byte_source.h"
#include "picture/classed_picture.h"

namespace leiterbahn {

// What can go wrong, each with its own text (the exception's message):
enum class TBmpError {
  CannotOpen,   // "Datei %s kann nicht geöffnet werden. %s" (path, the system's reason)
  Truncated,    // "Stream-Lesefehler": the file ends inside its headers or colour table, or cannot be read
  Invalid,      // "Bitmap ist ungültig": bad signature, planes != 1, or nothing we can decode
  TooLarge,     // more than kMaxBmpPixels pixels, or a side over kMaxBmpSide; the text names the size
  OutOfMemory,  // the pixels could not be allocated; the text names the size
};

// 2^28 pixels: one 24-bit copy is then 768 MiB.
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t{1} << 28;
// 65 535 pixels on either side, 1.38 m at 1200 dpi: each row becomes lines
// of G-code, so a 1 x 2^28 picture, within the pixel cap, would still make
// gigabytes of program. Both sides, so that a quarter turn stays inside too.
inline constexpr std::int32_t kMaxBmpSide = 65535;

// Why a file is "Bitmap ist ungültig"; the user sees the same text for both.
enum class TBmpInvalidCause {
  None,         // the error is not Invalid
  Malformed,    // the file contradicts itself: no "BM", planes != 1, data inside the headers, a split mask
  Unsupported,  // a well-formed kind this reader does not decode: another header size, depth or compression
};

class EBmpError : public std::runtime_error {
 public:
  EBmpError(TBmpError kind, const std::string& message, TBmpInvalidCause cause = TBmpInvalidCause::None)
      : std::runtime_error(message), kind_(kind), cause_(cause) {}
  TBmpError Kind() const { return kind_; }
  TBmpInvalidCause InvalidCause() const { return cause_; }

 private:
  TBmpError kind_;
  TBmpInvalidCause cause_;
};

// A picture as read from its file, with the file's horizontal resolution field.
struct TLoadedBitmap {
  TBitmap24 Picture;
  // Bytes 38 and 39 of the file, little-endian: the low 16 bits of
  // biXPelsPerMeter. 0 for an empty file and for the OS/2 core header, which
  // has no resolution field.
  std::uint16_t ResolutionField = 0;
};

// Decodes the bytes the source hands out, from its current position. No bytes
// at all is an empty picture. Pictures of more than maxPixels are refused (a
// smaller cap keeps fuzzing fast). A read error is "Stream-Lesefehler".
TLoadedBitmap ReadBmp(TByteSource& source, std::int64_t maxPixels = kMaxBmpPixels);

// Decodes a whole file held in memory.
TLoadedBitmap ReadBmp(std::span<const std::uint8_t> file, std::int64_t maxPixels = kMaxBmpPixels);

// Reads the file at path and decodes it; a pipe or a device is read forward
// like a file.
TLoadedBitmap ReadBmpFile(const std::string& path);

// Reads an open stream such as standard input from where it stands; name is
// what the out-of-memory text calls it. The stream is not closed.
TLoadedBitmap ReadBmpStream(std::FILE* stream, const std::string& name);

// A picture read as its pixels' classes alone (classed_picture.h), for a
// run that needs no more of it: each row is classed as it is read, so the
// 24-bit picture is never held. Rows the file lacks are black; errors and
// their texts are those of the readers above.
class TRowReader;
struct TLoadedClasses {
  std::shared_ptr<const TClassedPicture> Classes;  // never null
  std::uint16_t ResolutionField = 0;               // as in TLoadedBitmap
  // Set while the rows are still being read on a thread of their own:
  // Classes hands out each row once it is there, and rethrows a read error
  // instead. Dropping it stops the reading, and rows not yet read are then
  // refused.
  std::shared_ptr<TRowReader> Reading;
};
TLoadedClasses ReadBmpClasses(TByteSource& source, const TPixelClassifier& classes,
                              std::int64_t maxPixels = kMaxBmpPixels);
// A regular file's uncompressed rows are read from the top of the picture
// down on a thread of their own, seeking to them in the file, so that a run
// can start on the first rows while the rest are read; a pipe, a device and
// a compressed picture are read forward, whole, before it returns (RLE
// straight into classes, so that its memory is that of the classes).
TLoadedClasses ReadBmpClassesFile(const std::string& path, const TPixelClassifier& classes);
TLoadedClasses ReadBmpClassesStream(std::FILE* stream, const std::string& name, const TPixelClassifier& classes);

}  // namespace leiterbahn

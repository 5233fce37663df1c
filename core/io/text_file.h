// Text files. Output is created (an existing file is replaced), every line
// ends with CR LF, and bytes go out through a buffer, by default of 128
// bytes: one write each time the buffer is full, the rest at Close(), so a
// failing write is reported at the write that fills the buffer or at
// Close(). A writer may write through a temporary file that replaces the
// target only when complete (TWriteMode in file_access.h). Input lines end
// at LF or CR LF, a lone CR is dropped and a Ctrl-Z ends the data. Every
// failure is an EInOutError with its numeric code.
//
//   TTextFileWriter out("board.gcode");
//   out.WriteLine("G21");
//   out.Close();                           // may throw EInOutError
//
//   TTextFileWriter fast(TOpenFile::ForWriting("board.gcode", TWriteMode::ReplaceWhenComplete),
//                        {.BufferSize = 64 * 1024});
//
//   TTextFileReader in("Parameter.ini");   // throws EInOutError(2, "File not found")
//   std::string line;
//   while (in.ReadLine(line)) { ... }
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "io/file_access.h"

namespace leiterbahn {

struct TTextWriterOptions {
  std::size_t BufferSize = 128;
};

class TTextFileWriter {
 public:
  static constexpr std::size_t kBufferSize = 128;

  // Creates the file, replacing one that exists.
  explicit TTextFileWriter(const std::string& path);
  TTextFileWriter(TOpenFile file, TTextWriterOptions options);
  // Without Close() (a run that failed part-way) the file is closed without
  // reporting errors, and a temporary file is removed.
  ~TTextFileWriter();
  TTextFileWriter(TTextFileWriter&&) noexcept;
  TTextFileWriter& operator=(TTextFileWriter&&) noexcept;

  void Write(std::string_view bytes) {
    // Most writes are a few bytes that fit: they are only copied.
    if (bytes.size() < options_.BufferSize - used_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    WriteThrough(bytes);
  }
  void WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
  // Writes the rest of the buffer and closes the file. The file is closed
  // even when this throws.
  void Close();

  std::uint64_t BytesWritten() const { return bytesWritten_; }

 private:
  void WriteThrough(std::string_view bytes);
  void FlushFullBuffer();
  void WriteOut(const char* bytes, std::size_t count);

  TOpenFile file_;
  TTextWriterOptions options_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t bytesWritten_ = 0;
};

class TTextFileReader {
 public:
  // At most maxBytes of the file are read; a file that holds more ends
  // there, its last partial line left out, and OverLimit() says so.
  explicit TTextFileReader(const std::string& path, std::uint64_t maxBytes = UINT64_MAX);

  // The next line without its end (LF, CR alone, or CR LF once, as the
  // firmwares end lines); false at the end of the data.
  bool ReadLine(std::string& line);
  bool OverLimit() const { return overLimit_; }

 private:
  bool Refill();
  bool AtEndOfData();

  TOpenFile file_;
  std::string chunk_;
  std::size_t position_ = 0;
  bool ended_ = false;  // end of file or Ctrl-Z seen: nothing more is read
  bool afterCarriageReturn_ = false;  // the last line ended at a CR: an LF right after it belongs to it
  std::uint64_t maxBytes_;
  std::uint64_t taken_ = 0;  // bytes read from the file so far
  bool overLimit_ = false;
};

// Hands a file's bytes to use in pieces of up to a megabyte, in order, so
// that a file of any size is read with little memory (the readers of
// written programs). A piece may end inside a line, between the CR and the
// LF of a CR LF too: the readers split lines with io/line_ends.h. Throws EInOutError when the file cannot be opened or
// read; a folder is refused as "File access denied".
void ReadFileInPieces(const std::string& path, const std::function<void(std::string_view piece)>& use);

}  // namespace leiterbahn

// Text files and their errors. Output is created (an existing file is
// replaced), every line ends with CR LF, and bytes go out through a 128-byte
// buffer: one write each time 128 bytes have gathered, the rest at Close(),
// so a failing write is reported at the write that fills the buffer or at
// Close(). Input lines end at LF or CR LF, a lone CR is dropped and a Ctrl-Z
// ends the data. Every failure is an EInOutError with its numeric code.
//
//   TTextFileWriter out("board.gcode");
//   out.WriteLine("G21");
//   out.Close();                           // may throw EInOutError
//
//   TTextFileReader in("Parameter.ini");   // throws EInOutError(2, "File not found")
//   std::string line;
//   while (in.ReadLine(line)) { ... }
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace leiterbahn {

// File error codes with texts of their own; every other code reads "I/O error %d".
enum : int {
  kFileNotFound = 2,
  kInvalidFilename = 3,
  kTooManyOpenFiles = 4,
  kFileAccessDenied = 5,
  kReadBeyondEndOfFile = 100,
  kDiskFull = 101,
  kInvalidNumericInput = 106,
  kIoErrorDiskFull = 112,  // the system's own code for a full disk
};

class EInOutError : public std::runtime_error {
 public:
  // The message is the code's text: "File not found", "I/O error 32", ...
  explicit EInOutError(int code);
  EInOutError(int code, const std::string& message);
  int ErrorCode() const { return code_; }

 private:
  int code_;
};

std::string InOutErrorText(int code);

// What a failing system call (its errno) means for a file. A system error
// that has no code of its own keeps its number and reads "I/O error %d", also
// where the number equals one of the codes above (EIO is 5).
enum class TFileAccess { Reading, Writing };
EInOutError FileError(int systemError, TFileAccess access, const std::string& path);

class TTextFileWriter {
 public:
  static constexpr std::size_t kBufferSize = 128;

  // Creates the file, replacing one that exists.
  explicit TTextFileWriter(const std::string& path);
  // Closes without reporting errors if Close() was not called (a run that
  // failed part-way), so the file never stays open.
  ~TTextFileWriter();
  TTextFileWriter(const TTextFileWriter&) = delete;
  TTextFileWriter& operator=(const TTextFileWriter&) = delete;

  void Write(std::string_view bytes);
  void WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
  // Writes the rest of the buffer and closes the file. The file is closed
  // even when this throws.
  void Close();

  std::uint64_t BytesWritten() const { return bytesWritten_; }

 private:
  void FlushFullBuffer();
  void WriteOut(const char* bytes, std::size_t count);
  void CloseQuietly();

  std::string path_;
  std::FILE* file_ = nullptr;
  char buffer_[kBufferSize];
  std::size_t used_ = 0;
  std::uint64_t bytesWritten_ = 0;
};

class TTextFileReader {
 public:
  explicit TTextFileReader(const std::string& path);
  ~TTextFileReader();
  TTextFileReader(const TTextFileReader&) = delete;
  TTextFileReader& operator=(const TTextFileReader&) = delete;

  // The next line without its end; false at the end of the data.
  bool ReadLine(std::string& line);

 private:
  bool Refill();
  bool AtEndOfData();

  std::string path_;
  std::FILE* file_ = nullptr;
  std::string chunk_;
  std::size_t position_ = 0;
  bool ended_ = false;  // end of file or Ctrl-Z seen: nothing more is read
};

// Hands a file's bytes to use in pieces of up to a megabyte, in order, so
// that a file of any size is read with little memory (the readers of
// written programs). Throws EInOutError when the file cannot be opened or
// read; a folder is refused as "File access denied".
void ReadFileInPieces(const std::string& path, const std::function<void(std::string_view piece)>& use);

}  // namespace leiterbahn

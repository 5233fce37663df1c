// The file layer: every file the program reads or writes is opened, read,
// written and closed here, and every failing call becomes an EInOutError
// with the file error code the user sees ("File not found", "I/O error 112").
// The calls go through a replaceable table, so a test can make any of them
// fail with any system error; by default they are the C library's.
//
// A file written with TWriteMode::ReplaceWhenComplete is written into a
// temporary file in the target's folder and takes the target's place (a
// rename, atomic) only once it has been closed without error. Where the file
// system allows it the temporary file has no name until then, so that no
// end of the process, not even a kill, can leave it behind; elsewhere it has
// a hidden name, and it is removed on any error, when the owner goes away
// without Close() and by the signal handler of VisitTemporaryFiles. The
// folder is held open from the start, so a folder renamed meanwhile keeps
// nothing either. The target keeps the file of the last complete run.
// Targets that are no regular file (a device, a pipe) are written in place.
//
//   TOpenFile out = TOpenFile::ForWriting("board.gcode", TWriteMode::ReplaceWhenComplete);
//   out.Write("G21\r\n", 5);
//   out.Close();                           // renames over board.gcode; may throw EInOutError
//
//   TOpenFile in = TOpenFile::ForReading("Parameter.ini");  // throws EInOutError(2, "File not found")
//   char bytes[4096];
//   std::size_t got = in.Read(bytes, sizeof bytes);         // fewer at the end, 0 after it
#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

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

// The system calls of the file layer. Each reports a failure through errno:
// Open returns nullptr, Read and Write return fewer bytes than asked (Read
// leaves errno 0 at the end of the file), Close and Rename return non-zero,
// OpenUnnamed returns -1. folder is a descriptor of the folder a file is
// replaced in; OpenUnnamed makes a file without a name there, for writing
// (EOPNOTSUPP, EISDIR or EINVAL: the file system has none).
struct TFileCalls {
  std::FILE* (*Open)(const char* path, const char* mode);
  std::size_t (*Read)(std::FILE* file, void* into, std::size_t count);
  std::size_t (*Write)(std::FILE* file, const void* bytes, std::size_t count);
  int (*Close)(std::FILE* file);
  int (*Rename)(int folder, const char* from, const char* to);
  int (*OpenUnnamed)(int folder);
};
TFileCalls DefaultFileCalls();
void SetFileCalls(const TFileCalls& calls);
const TFileCalls& CurrentFileCalls();

enum class TWriteMode {
  InPlace,              // the target is created or truncated at once
  ReplaceWhenComplete,  // a temporary file takes the target's place at Close()
};

class TOpenFile {
 public:
  // A folder is "File access denied"; a missing file "File not found", a
  // missing folder "Invalid filename".
  static TOpenFile ForReading(const std::string& path);
  static TOpenFile ForWriting(const std::string& path, TWriteMode mode = TWriteMode::InPlace);
  // The process's standard output, written but never closed here.
  static TOpenFile StandardOutput();

  // No file: IsOpen() is false, and Close() does nothing.
  TOpenFile() = default;
  TOpenFile(TOpenFile&& other) noexcept;
  TOpenFile& operator=(TOpenFile&& other) noexcept;
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;
  // Closes without reporting errors and removes a temporary file: a run that
  // failed part-way leaves nothing behind.
  ~TOpenFile();

  // Up to count bytes; fewer only at the end of the file.
  std::size_t Read(void* into, std::size_t count);
  void Write(const void* bytes, std::size_t count);
  // Closes (and renames a temporary file over the target). The file is
  // closed even when this throws; a second call does nothing.
  void Close();

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return file_ != nullptr; }

 private:
  TOpenFile(std::FILE* file, std::string path, bool owned);
  static TOpenFile Replacing(const std::string& target);
  void OpenTemporaryFile(bool targetExists, unsigned permissions);
  void NameTemporaryFile();
  void Abandon() noexcept;
  [[noreturn]] void Fail(int systemError);

  std::FILE* file_ = nullptr;
  std::string path_;        // the name errors are reported for: the target
  // While a target is being replaced: its folder (a descriptor), its name in
  // that folder and the temporary file's name there, empty while it has none.
  int folder_ = -1;
  std::string targetName_;
  std::string temporary_;
  int temporarySlot_ = -1;  // where a signal handler finds the temporary file
  bool owned_ = true;       // false for standard output
};

// The named temporary files being written at this moment, for a signal
// handler that must remove them before the process ends. Calls
// visit(folder, name) for each, folder a descriptor for unlinkat(); uses no
// memory and no locks, so it may run inside a signal handler.
void VisitTemporaryFiles(void (*visit)(int folder, const char* name));

}  // namespace leiterbahn

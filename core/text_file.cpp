#include "text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace leiterbahn {

std::string InOutErrorText(int code) {
  switch (code) {
    case kFileNotFound: return "File not found";
    case kInvalidFilename: return "Invalid filename";
    case kTooManyOpenFiles: return "Too many open files";
    case kFileAccessDenied: return "File access denied";
    case kReadBeyondEndOfFile: return "Read beyond end of file";
    case kDiskFull: return "Disk full";
    case kInvalidNumericInput: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
  }
}

EInOutError::EInOutError(int code) : std::runtime_error(InOutErrorText(code)), code_(code) {}

EInOutError::EInOutError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

namespace {

bool ParentFolderExists(const std::string& path) {
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (parent.empty()) return true;
  return std::filesystem::is_directory(parent, error);
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

EInOutError FileError(int systemError, TFileAccess access, const std::string& path) {
  switch (systemError) {
    case ENOENT:
      // Writing creates the file, so only a missing folder can be behind it.
      if (access == TFileAccess::Writing || !ParentFolderExists(path)) return EInOutError(kInvalidFilename);
      return EInOutError(kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
      return EInOutError(kInvalidFilename);
    case EMFILE:
    case ENFILE:
      return EInOutError(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return EInOutError(kFileAccessDenied);
    case ENOSPC:
    case EDQUOT:
      return EInOutError(kIoErrorDiskFull);
    case 0:
      // A write that wrote less without the system naming an error.
      return EInOutError(kDiskFull);
    default:
      return EInOutError(systemError, "I/O error " + std::to_string(systemError));
  }
}

// ---- TTextFileWriter ------------------------------------------------------

TTextFileWriter::TTextFileWriter(const std::string& path) : path_(path) {
  if (path.empty()) throw EInOutError(kInvalidFilename);
  errno = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    const int error = (errno == 0 && IsFolder(path)) ? EISDIR : errno;
    throw FileError(error, TFileAccess::Writing, path);
  }
  // Our own buffer decides when bytes reach the file; the stream adds none.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

TTextFileWriter::~TTextFileWriter() { CloseQuietly(); }

void TTextFileWriter::Write(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t count = bytes.size();
  while (count > 0) {
    const std::size_t take = std::min(count, kBufferSize - used_);
    std::memcpy(buffer_ + used_, data, take);
    used_ += take;
    data += take;
    count -= take;
    if (used_ == kBufferSize) FlushFullBuffer();
  }
}

void TTextFileWriter::FlushFullBuffer() {
  used_ = 0;  // the bytes are gone whether or not the write succeeds
  WriteOut(buffer_, kBufferSize);
}

void TTextFileWriter::WriteOut(const char* bytes, std::size_t count) {
  errno = 0;
  const std::size_t written = std::fwrite(bytes, 1, count, file_);
  bytesWritten_ += written;
  if (written != count) {
    const int error = errno;
    std::clearerr(file_);
    throw FileError(error, TFileAccess::Writing, path_);
  }
}

void TTextFileWriter::Close() {
  if (file_ == nullptr) return;
  try {
    if (used_ > 0) {
      const std::size_t rest = used_;
      used_ = 0;
      WriteOut(buffer_, rest);
    }
  } catch (...) {
    CloseQuietly();
    throw;
  }
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  if (std::fclose(file) != 0) throw FileError(errno, TFileAccess::Writing, path_);
}

void TTextFileWriter::CloseQuietly() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

// ---- TTextFileReader ------------------------------------------------------

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr char kCtrlZ = 26;
}  // namespace

TTextFileReader::TTextFileReader(const std::string& path) : path_(path) {
  if (path.empty()) throw EInOutError(kInvalidFilename);
  // fopen succeeds on a folder here; a folder is no file to read.
  if (IsFolder(path)) throw EInOutError(kFileAccessDenied);
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) throw FileError(errno, TFileAccess::Reading, path);
}

TTextFileReader::~TTextFileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool TTextFileReader::Refill() {
  if (ended_) return false;
  chunk_.resize(kReadChunk);
  errno = 0;
  const std::size_t got = std::fread(chunk_.data(), 1, kReadChunk, file_);
  chunk_.resize(got);
  position_ = 0;
  if (got == 0) {
    if (std::ferror(file_)) throw FileError(errno, TFileAccess::Reading, path_);
    ended_ = true;
    return false;
  }
  return true;
}

bool TTextFileReader::AtEndOfData() {
  if (position_ >= chunk_.size() && !Refill()) return true;
  return chunk_[position_] == kCtrlZ;
}

bool TTextFileReader::ReadLine(std::string& line) {
  line.clear();
  if (AtEndOfData()) return false;
  for (;;) {
    if (position_ >= chunk_.size() && !Refill()) return true;
    while (position_ < chunk_.size()) {
      const char c = chunk_[position_];
      if (c == kCtrlZ) {
        ended_ = true;  // left in place: the next call sees the end of the data
        return true;
      }
      ++position_;
      if (c == '\n') return true;
      if (c != '\r') line.push_back(c);
    }
  }
}

// ---- Reading in pieces ------------------------------------------------------

void ReadFileInPieces(const std::string& path, const std::function<void(std::string_view piece)>& use) {
  if (path.empty()) throw EInOutError(kInvalidFilename);
  if (IsFolder(path)) throw EInOutError(kFileAccessDenied);
  errno = 0;
  std::FILE* opened = std::fopen(path.c_str(), "rb");
  if (opened == nullptr) throw FileError(errno, TFileAccess::Reading, path);
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(opened, &std::fclose);

  constexpr std::size_t kPiece = 1 << 20;
  const std::unique_ptr<char[]> piece(new char[kPiece]);
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(piece.get(), 1, kPiece, file.get());
    if (got > 0) use(std::string_view(piece.get(), got));
    if (got < kPiece) {
      if (std::ferror(file.get())) throw FileError(errno, TFileAccess::Reading, path);
      return;
    }
  }
}

}  // namespace leiterbahn

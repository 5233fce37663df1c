#include "io/file_access.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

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
    case EINVAL: return EInOutError(kInvalidFilename);
    case EMFILE:
    case ENFILE: return EInOutError(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return EInOutError(kFileAccessDenied);
    case ENOSPC:
    case EDQUOT: return EInOutError(kIoErrorDiskFull);
    case 0:
      // A write that wrote less without the system naming an error.
      return EInOutError(kDiskFull);
    default: return EInOutError(systemError, "I/O error " + std::to_string(systemError));
  }
}

// ---- The calls ---------------------------------------------------------------

namespace {

std::size_t ReadFromStream(std::FILE* file, void* into, std::size_t count) {
  const std::size_t got = std::fread(into, 1, count, file);
  if (got < count) {
    if (!std::ferror(file)) {
      errno = 0;  // the end of the file
    } else if (errno == 0) {
      errno = EIO;
    }
  }
  return got;
}

std::size_t WriteToStream(std::FILE* file, const void* bytes, std::size_t count) {
  return std::fwrite(bytes, 1, count, file);
}

TFileCalls& Calls() {
  static TFileCalls calls = DefaultFileCalls();
  return calls;
}

}  // namespace

TFileCalls DefaultFileCalls() { return {&std::fopen, &ReadFromStream, &WriteToStream, &std::fclose, &std::rename}; }

void SetFileCalls(const TFileCalls& calls) { Calls() = calls; }

const TFileCalls& CurrentFileCalls() { return Calls(); }

// ---- The temporary files in progress -----------------------------------------

namespace {

constexpr std::size_t kTemporarySlots = 8;
constexpr std::size_t kLongestTemporaryName = 4096;
enum : int { kSlotFree, kSlotFilling, kSlotInUse };

struct TTemporarySlot {
  std::atomic<int> State{kSlotFree};
  char Path[kLongestTemporaryName];
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");

TTemporarySlot gTemporarySlots[kTemporarySlots];

// -1 when the name is too long or every slot is taken: the file is then
// still removed on errors, only not by a signal handler.
int RegisterTemporaryFile(const std::string& path) {
  if (path.size() >= kLongestTemporaryName) return -1;
  for (std::size_t i = 0; i < kTemporarySlots; ++i) {
    int expected = kSlotFree;
    if (!gTemporarySlots[i].State.compare_exchange_strong(expected, kSlotFilling)) continue;
    std::memcpy(gTemporarySlots[i].Path, path.c_str(), path.size() + 1);
    gTemporarySlots[i].State.store(kSlotInUse);
    return static_cast<int>(i);
  }
  return -1;
}

void ReleaseTemporaryFile(int slot) {
  if (slot >= 0) gTemporarySlots[slot].State.store(kSlotFree);
}

}  // namespace

void VisitTemporaryFiles(void (*visit)(const char* path)) {
  for (TTemporarySlot& slot : gTemporarySlots) {
    if (slot.State.load() == kSlotInUse) visit(slot.Path);
  }
}

// ---- TOpenFile -----------------------------------------------------------------

namespace {

std::FILE* OpenOrThrow(const std::string& path, const char* mode, TFileAccess access) {
  if (path.empty()) throw EInOutError(kInvalidFilename);
  // A folder opens for reading on this system; it is no file all the same.
  if (IsFolder(path)) throw FileError(EISDIR, access, path);
  errno = 0;
  std::FILE* file = Calls().Open(path.c_str(), mode);
  if (file == nullptr) throw FileError(errno, access, path);
  return file;
}

// The file a name leads to: a link is followed, so that the temporary file
// replaces the file it points to and not the link.
std::filesystem::path FinalTarget(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  return error ? std::filesystem::path(path) : resolved;
}

// Whether the target may be replaced: it must be writable as it stands (a
// write-protected file stays protected) and its name must be possible. A
// missing file is fine; a missing folder shows when the temporary file is made.
void CheckReplaceable(const std::string& target, const std::string& shownPath) {
  errno = 0;
  std::FILE* probe = Calls().Open(target.c_str(), "r+b");
  if (probe != nullptr) {
    Calls().Close(probe);
    return;
  }
  if (errno != ENOENT) throw FileError(errno, TFileAccess::Writing, shownPath);
}

std::string TemporaryName(const std::filesystem::path& folder) {
  static std::mt19937_64 numbers{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".~leiterbahn-%016llx.tmp", static_cast<unsigned long long>(numbers()));
  return (folder / name).string();
}

}  // namespace

TOpenFile::TOpenFile(std::FILE* file, std::string path, bool owned)
    : file_(file), path_(std::move(path)), owned_(owned) {}

TOpenFile TOpenFile::ForReading(const std::string& path) {
  return TOpenFile(OpenOrThrow(path, "rb", TFileAccess::Reading), path, true);
}

TOpenFile TOpenFile::ForWriting(const std::string& path, TWriteMode mode) {
  if (mode == TWriteMode::ReplaceWhenComplete) return Replacing(path);
  TOpenFile file(OpenOrThrow(path, "wb", TFileAccess::Writing), path, true);
  // The callers gather their own blocks; the stream adds no buffer of its own.
  std::setvbuf(file.file_, nullptr, _IONBF, 0);
  return file;
}

TOpenFile TOpenFile::Replacing(const std::string& path) {
  if (path.empty()) throw EInOutError(kInvalidFilename);
  if (IsFolder(path)) throw FileError(EISDIR, TFileAccess::Writing, path);
  const std::filesystem::path target = FinalTarget(path);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(target, error);
  const bool exists = std::filesystem::exists(status);
  // A device or a pipe cannot be replaced by a file: it is written as it is.
  if (exists && !std::filesystem::is_regular_file(status)) return ForWriting(path, TWriteMode::InPlace);
  CheckReplaceable(target.string(), path);

  const std::filesystem::path folder = target.parent_path();
  for (int attempt = 0;; ++attempt) {
    const std::string temporary = TemporaryName(folder);
    // Listed for the signal handler before the file exists, so that no
    // moment between creating and listing it can leave it behind.
    const int slot = RegisterTemporaryFile(temporary);
    errno = 0;
    std::FILE* file = Calls().Open(temporary.c_str(), "wbx");  // never an existing file
    if (file == nullptr) {
      const int error = errno;
      ReleaseTemporaryFile(slot);
      if (error == EEXIST && attempt < 16) continue;
      throw FileError(error, TFileAccess::Writing, path);
    }
    TOpenFile opened(file, path, true);
    opened.temporary_ = temporary;
    opened.temporarySlot_ = slot;
    opened.path_ = target.string();
    std::setvbuf(file, nullptr, _IONBF, 0);
    if (exists) std::filesystem::permissions(temporary, status.permissions(), error);
    return opened;
  }
}

TOpenFile TOpenFile::StandardOutput() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return TOpenFile(stdout, "-", false);
}

TOpenFile::TOpenFile(TOpenFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, {})),
      temporarySlot_(std::exchange(other.temporarySlot_, -1)),
      owned_(other.owned_) {}

TOpenFile& TOpenFile::operator=(TOpenFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    file_ = std::exchange(other.file_, nullptr);
    path_ = std::move(other.path_);
    temporary_ = std::exchange(other.temporary_, {});
    temporarySlot_ = std::exchange(other.temporarySlot_, -1);
    owned_ = other.owned_;
  }
  return *this;
}

TOpenFile::~TOpenFile() { Abandon(); }

void TOpenFile::Abandon() noexcept {
  if (file_ != nullptr && owned_) Calls().Close(file_);
  file_ = nullptr;
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
  ReleaseTemporaryFile(std::exchange(temporarySlot_, -1));
}

void TOpenFile::Fail(int systemError) {
  Abandon();
  throw FileError(systemError, TFileAccess::Writing, path_);
}

std::size_t TOpenFile::Read(void* into, std::size_t count) {
  if (file_ == nullptr) return 0;
  errno = 0;
  const std::size_t got = Calls().Read(file_, into, count);
  if (got < count && errno != 0) throw FileError(errno, TFileAccess::Reading, path_);
  return got;
}

void TOpenFile::Write(const void* bytes, std::size_t count) {
  if (count == 0) return;
  if (file_ == nullptr) throw FileError(EBADF, TFileAccess::Writing, path_);
  errno = 0;
  const std::size_t written = Calls().Write(file_, bytes, count);
  if (written != count) {
    const int error = errno;
    std::clearerr(file_);
    if (!temporary_.empty()) Fail(error);  // an incomplete file never takes the target's place
    throw FileError(error, TFileAccess::Writing, path_);
  }
}

void TOpenFile::Close() {
  if (file_ == nullptr) return;
  std::FILE* file = std::exchange(file_, nullptr);
  if (owned_) {
    errno = 0;
    if (Calls().Close(file) != 0) Fail(errno);
  }
  if (temporary_.empty()) return;
  errno = 0;
  if (Calls().Rename(temporary_.c_str(), path_.c_str()) != 0) Fail(errno);
  temporary_.clear();
  ReleaseTemporaryFile(std::exchange(temporarySlot_, -1));
}

}  // namespace leiterbahn

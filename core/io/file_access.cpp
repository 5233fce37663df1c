#include "io/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

int RenameInFolder(int folder, const char* from, const char* to) { return ::renameat(folder, from, folder, to); }

int OpenUnnamedInFolder(int folder) {
#ifdef O_TMPFILE
  // Created as a named file would be: 0666 less the umask.
  return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

TFileCalls& Calls() {
  static TFileCalls calls = DefaultFileCalls();
  return calls;
}

}  // namespace

TFileCalls DefaultFileCalls() {
  return {&std::fopen, &ReadFromStream, &WriteToStream, &std::fclose, &RenameInFolder, &OpenUnnamedInFolder};
}

void SetFileCalls(const TFileCalls& calls) { Calls() = calls; }

const TFileCalls& CurrentFileCalls() { return Calls(); }

// ---- The temporary files in progress -----------------------------------------

namespace {

constexpr std::size_t kTemporarySlots = 8;
constexpr std::size_t kLongestTemporaryName = 64;
enum : int { kSlotFree, kSlotFilling, kSlotInUse };

struct TTemporarySlot {
  std::atomic<int> State{kSlotFree};
  int Folder = -1;
  char Name[kLongestTemporaryName];
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");

TTemporarySlot gTemporarySlots[kTemporarySlots];

// -1 when every slot is taken: the file is then still removed on errors,
// only not by a signal handler.
int RegisterTemporaryFile(int folder, const std::string& name) {
  if (name.size() >= kLongestTemporaryName) return -1;
  for (std::size_t i = 0; i < kTemporarySlots; ++i) {
    int expected = kSlotFree;
    if (!gTemporarySlots[i].State.compare_exchange_strong(expected, kSlotFilling)) continue;
    gTemporarySlots[i].Folder = folder;
    std::memcpy(gTemporarySlots[i].Name, name.c_str(), name.size() + 1);
    gTemporarySlots[i].State.store(kSlotInUse);
    return static_cast<int>(i);
  }
  return -1;
}

void ReleaseTemporaryFile(int slot) {
  if (slot >= 0) gTemporarySlots[slot].State.store(kSlotFree);
}

}  // namespace

void VisitTemporaryFiles(void (*visit)(int folder, const char* name)) {
  for (TTemporarySlot& slot : gTemporarySlots) {
    if (slot.State.load() == kSlotInUse) visit(slot.Folder, slot.Name);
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
// missing file is fine; a missing folder shows when the folder is opened.
void CheckReplaceable(const std::string& target, const std::string& shownPath) {
  errno = 0;
  std::FILE* probe = Calls().Open(target.c_str(), "r+b");
  if (probe != nullptr) {
    Calls().Close(probe);
    return;
  }
  if (errno != ENOENT) throw FileError(errno, TFileAccess::Writing, shownPath);
}

// A descriptor that stays with the folder when it is renamed or moved.
int OpenFolder(const std::filesystem::path& folder, const std::string& shownPath) {
#ifdef O_PATH
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  errno = 0;
  const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), kFlags);
  if (descriptor < 0) throw FileError(errno, TFileAccess::Writing, shownPath);
  return descriptor;
}

// A file without a name gets one through the process's own view of its
// descriptors; without /proc it could not, and the file is named from the start.
std::string DescriptorPath(int descriptor) { return "/proc/self/fd/" + std::to_string(descriptor); }

bool CanNameUnnamedFiles(int folder) { return ::access(DescriptorPath(folder).c_str(), F_OK) == 0; }

bool HasNoUnnamedFiles(int systemError) {
  return systemError == EOPNOTSUPP || systemError == EISDIR || systemError == EINVAL;
}

std::string TemporaryName() {
  static std::mt19937_64 numbers{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".~leiterbahn-%016llx.tmp", static_cast<unsigned long long>(numbers()));
  return name;
}

// Makes a file of a fresh temporary name in the folder by make(name), which
// returns false with errno set when it fails. The name is listed for the
// signal handler before the file exists, so that no moment between making
// and listing it can leave it behind. Returns the system error, 0 when made.
template <typename Make>
int MakeUnderFreshName(int folder, const Make& make, std::string& name, int& slot) {
  for (int attempt = 0;; ++attempt) {
    std::string fresh = TemporaryName();
    const int listed = RegisterTemporaryFile(folder, fresh);
    errno = 0;
    if (make(fresh.c_str())) {
      name = std::move(fresh);
      slot = listed;
      return 0;
    }
    const int error = errno;
    ReleaseTemporaryFile(listed);
    if (error != EEXIST || attempt >= 16) return error;
  }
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
  if (target.filename().empty()) throw EInOutError(kInvalidFilename);

  TOpenFile opened(nullptr, target.string(), true);
  opened.folder_ = OpenFolder(target.parent_path(), path);
  opened.targetName_ = target.filename().string();
  opened.OpenTemporaryFile(exists, static_cast<unsigned>(status.permissions()));
  return opened;
}

// An existing target's permissions go over to the file that replaces it; a
// new file has those of any file the process creates.
void TOpenFile::OpenTemporaryFile(bool targetExists, unsigned permissions) {
  errno = EOPNOTSUPP;
  int descriptor = CanNameUnnamedFiles(folder_) ? Calls().OpenUnnamed(folder_) : -1;
  if (descriptor < 0 && !HasNoUnnamedFiles(errno)) Fail(errno);
  if (descriptor < 0) {
    const int error = MakeUnderFreshName(
        folder_,
        [&](const char* name) {
          descriptor = ::openat(folder_, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
          return descriptor >= 0;
        },
        temporary_, temporarySlot_);
    if (error != 0) Fail(error);
  }
  if (targetExists) ::fchmod(descriptor, static_cast<mode_t>(permissions));
  file_ = ::fdopen(descriptor, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(descriptor);
    Fail(error);
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

// The complete unnamed file gets a temporary name, which the rename then
// moves over the target's: a link cannot replace a file.
void TOpenFile::NameTemporaryFile() {
  const std::string unnamed = DescriptorPath(::fileno(file_));
  const int error = MakeUnderFreshName(
      folder_,
      [&](const char* name) { return ::linkat(AT_FDCWD, unnamed.c_str(), folder_, name, AT_SYMLINK_FOLLOW) == 0; },
      temporary_, temporarySlot_);
  if (error != 0) Fail(error);
}

TOpenFile TOpenFile::StandardOutput() {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return TOpenFile(stdout, "-", false);
}

TOpenFile::TOpenFile(TOpenFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      path_(std::move(other.path_)),
      folder_(std::exchange(other.folder_, -1)),
      targetName_(std::move(other.targetName_)),
      temporary_(std::exchange(other.temporary_, {})),
      temporarySlot_(std::exchange(other.temporarySlot_, -1)),
      owned_(other.owned_) {}

TOpenFile& TOpenFile::operator=(TOpenFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    file_ = std::exchange(other.file_, nullptr);
    path_ = std::move(other.path_);
    folder_ = std::exchange(other.folder_, -1);
    targetName_ = std::move(other.targetName_);
    temporary_ = std::exchange(other.temporary_, {});
    temporarySlot_ = std::exchange(other.temporarySlot_, -1);
    owned_ = other.owned_;
  }
  return *this;
}

TOpenFile::~TOpenFile() { Abandon(); }

// An unnamed temporary file goes with its descriptor; a named one is removed
// from the folder it was made in, wherever that folder is now.
void TOpenFile::Abandon() noexcept {
  if (file_ != nullptr && owned_) Calls().Close(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
  temporary_.clear();
  // Unlisted before the folder's descriptor is closed, which a signal handler uses.
  ReleaseTemporaryFile(std::exchange(temporarySlot_, -1));
  if (folder_ >= 0) ::close(std::exchange(folder_, -1));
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
    if (folder_ >= 0) Fail(error);  // an incomplete file never takes the target's place
    throw FileError(error, TFileAccess::Writing, path_);
  }
}

void TOpenFile::Close() {
  if (file_ == nullptr) return;
  if (folder_ >= 0 && temporary_.empty()) NameTemporaryFile();
  std::FILE* file = std::exchange(file_, nullptr);
  if (owned_) {
    errno = 0;
    if (Calls().Close(file) != 0) Fail(errno);
  }
  if (folder_ < 0) return;
  errno = 0;
  if (Calls().Rename(folder_, temporary_.c_str(), targetName_.c_str()) != 0) Fail(errno);
  temporary_.clear();
  Abandon();  // unlists the file and closes the folder
}

}  // namespace leiterbahn

/*
 * Checks file writing and reading through TOpenFile and TTextFileReader when system calls fail,
 * and the ReplaceWhenComplete mode. That mode writes into a temporary file and puts it in place of
 * the target only at Close. While alive, TFailingFileCalls makes one chosen call fail with a
 * chosen errno, and each failure must surface as an EInOutError with an expected code and text.
 * The temporary file is unnamed where the file system allows it, otherwise named in the target's
 * folder. VisitTemporaryFiles passes each one still outstanding as a folder descriptor and a name.
 */
#include "io/file_access.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/failing_file_calls.h"
#include "support/temp_folder.h"
#include "io/text_file.h"

namespace leiterbahn {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TFailingFileCalls;
using testing_support::TFileCall;
using testing_support::TTempFolder;
using testing_support::WriteFileBytes;

// Names of the folder's direct entries as a sorted set, so comparisons ignore listing order.
std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Expects the action to throw EInOutError with exactly this code and message; no throw, a wrong
// code or a wrong text adds a failure without ending the test, and any other exception type
// escapes.
template <typename Action>
void ExpectFileError(Action action, int code, const std::string& text) {
  try {
    action();
    ADD_FAILURE() << "no EInOutError, expected " << text;
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), code);
    EXPECT_STREQ(error.what(), text.c_str());
  }
}

// Close is where the target is replaced, so a failure in closing or renaming surfaces from this
// call too.
void WriteProgram(const std::string& path, const std::string& bytes) {
  TOpenFile out = TOpenFile::ForWriting(path, TWriteMode::ReplaceWhenComplete);
  out.Write(bytes.data(), bytes.size());
  out.Close();
}

// ---- Failing calls, for root as for anyone ----------------------------------------

struct TFailureCase {
  const char* Name;
  TFileCall Call;
  // The errno the chosen call fails with; 0 means it fails with none set, which the cases expect
  // to give a code of its own.
  int SystemError;
  int Code;
  const char* Text;
};

// Lets gtest print a parameter by its name alone.
void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

class FileCallFailure : public testing::TestWithParam<TFailureCase> {
 protected:
  TTempFolder folder_;
};

// Each way of writing leaves the previous file byte for byte and no
// temporary file, whichever call fails.
TEST_P(FileCallFailure, LeavesTheLastCompleteFileAndNoTemporaryFile) {
  const std::string path = folder_.File("board.gcode");
  WriteFileBytes(path, "the last complete program\r\n");
  {
    // Scoped to this block, so the checks after it run with real file calls again.
    TFailingFileCalls failing(GetParam().Call, GetParam().SystemError);
    ExpectFileError([&] { WriteProgram(path, std::string(1000, 'x')); }, GetParam().Code, GetParam().Text);
  }
  // Whichever call failed, the old bytes are still there, byte for byte.
  EXPECT_EQ(ReadFileBytes(path), "the last complete program\r\n");
  EXPECT_EQ(FilesIn(folder_.Path()), std::set<std::string>{"board.gcode"});
}

// EACCES and EROFS give the same code and text, while ENOSPC gives one code whether opening the
// unnamed file, writing or closing fails.
INSTANTIATE_TEST_SUITE_P(
    Calls, FileCallFailure,
    testing::Values(TFailureCase{"OpenDenied", TFileCall::Open, EACCES, 5, "File access denied"},
                    TFailureCase{"OpenTooMany", TFileCall::Open, EMFILE, 4, "Too many open files"},
                    TFailureCase{"WriteDiskFull", TFileCall::Write, ENOSPC, 112, "I/O error 112"},
                    TFailureCase{"WriteNoReason", TFileCall::Write, 0, 101, "Disk full"},
                    TFailureCase{"CloseDiskFull", TFileCall::Close, ENOSPC, 112, "I/O error 112"},
                    TFailureCase{"CloseIo", TFileCall::Close, EIO, 5, "I/O error 5"},
                    TFailureCase{"RenameDenied", TFileCall::Rename, EACCES, 5, "File access denied"},
                    TFailureCase{"RenameReadOnly", TFileCall::Rename, EROFS, 5, "File access denied"},
                    TFailureCase{"OpenUnnamedDiskFull", TFileCall::OpenUnnamed, ENOSPC, 112, "I/O error 112"}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.Name); });

TEST(FileCalls, AReadErrorPartWayHasItsCode) {
  TTempFolder folder;
  const std::string path = folder.File("Parameter.ini");
  WriteFileBytes(path, std::string(200 * 1024, 'a'));
  // 70 * 1024 sets where in the 200 KiB file the reads start failing, so the error comes part way
  // through the file.
  TFailingFileCalls failing(TFileCall::Read, EIO, 70 * 1024);
  TTextFileReader in(path);
  std::string line;
  ExpectFileError([&] { in.ReadLine(line); }, 5, "I/O error 5");
}

// ---- Replacing a target once complete ---------------------------------------------

// The temporary file as the file system allows: without a name, or (where
// it has no such files) with a hidden name beside the target.
enum class TTemporaryKind { Unnamed, Named };

class TemporaryFileTest : public testing::TestWithParam<TTemporaryKind> {
 protected:
  TemporaryFileTest() {
    // For the named kind, opening an unnamed file fails with EOPNOTSUPP for the whole test, so the
    // writer must use a named file beside the target.
    if (GetParam() == TTemporaryKind::Named) noUnnamedFiles_.emplace(TFileCall::OpenUnnamed, EOPNOTSUPP);
  }
  // The files the folder holds while its target is written.
  std::size_t WhileWriting() const { return GetParam() == TTemporaryKind::Named ? 2 : 1; }

  TTempFolder folder_;
  // Optional so that only the named kind holds the failing-call guard; it lives as long as the
  // fixture.
  std::optional<TFailingFileCalls> noUnnamedFiles_;
};

// faccessat checks the name relative to the folder descriptor that VisitTemporaryFiles hands over.
bool ExistsInFolder(int folder, const char* name) { return ::faccessat(folder, name, F_OK, 0) == 0; }

TEST_P(TemporaryFileTest, TheTargetChangesOnlyAtClose) {
  const std::string path = folder_.File("board.gcode");
  WriteFileBytes(path, "old");
  // An unusual mode, so the check after Close shows the old file's permissions carried over rather
  // than defaults.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  TOpenFile out = TOpenFile::ForWriting(path, TWriteMode::ReplaceWhenComplete);
  out.Write("new bytes", 9);
  EXPECT_EQ(ReadFileBytes(path), "old");
  EXPECT_EQ(FilesIn(folder_.Path()).size(), WhileWriting()) << "a named temporary file is in the target's folder";
  // ASSERT inside the lambda only returns from the lambda, so each listed file is still checked
  // one by one.
  VisitTemporaryFiles([](int folder, const char* name) { ASSERT_TRUE(ExistsInFolder(folder, name)) << name; });
  out.Close();
  EXPECT_EQ(ReadFileBytes(path), "new bytes");
  EXPECT_EQ(FilesIn(folder_.Path()), std::set<std::string>{"board.gcode"});
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::group_read)
      << "the new file keeps the old file's permissions";
  // After Close nothing may be listed, so this lambda must never run.
  VisitTemporaryFiles([](int, const char*) { ADD_FAILURE() << "a temporary file is still listed"; });
}

// A new target gets the permissions of any file the process creates.
TEST_P(TemporaryFileTest, ANewTargetHasTheModeOfACreatedFile) {
  // Worked: umask 022 must give 0644 and 077 must give 0600; the old umask is put back right after
  // the write so the rest of the process is unaffected.
  for (const mode_t umask : {mode_t{022}, mode_t{077}}) {
    const mode_t before = ::umask(umask);
    const std::string path = folder_.File("new.gcode");
    WriteProgram(path, "new");
    ::umask(before);
    struct stat written {};
    ASSERT_EQ(::stat(path.c_str(), &written), 0);
    // Masking with 07777 keeps only the permission bits of st_mode.
    EXPECT_EQ(written.st_mode & 07777, 0666 & ~umask);
    std::filesystem::remove(path);
  }
}

// The folder is held from the start: renamed while the target is written,
// it takes the complete file, or nothing when the run fails or is ended by
// a signal (the handler's removal done here by the visit).
TEST_P(TemporaryFileTest, AFolderRenamedMeanwhileKeepsNoTemporaryFile) {
  std::filesystem::create_directory(folder_.File("run"));
  // Ending 0 closes, 1 drops the file without Close, and 2 first removes the listed temporary
  // files as a signal handler would, then drops the file.
  for (const int ending : {0, 1, 2}) {
    std::optional<TOpenFile> out = TOpenFile::ForWriting(folder_.File("run/board.gcode"), TWriteMode::ReplaceWhenComplete);
    out->Write("new", 3);
    // The folder is renamed after writing and before any Close, so only the folder held from the
    // start can still receive the file.
    std::filesystem::rename(folder_.File("run"), folder_.File("moved"));
    if (ending == 0) out->Close();
    if (ending == 2) VisitTemporaryFiles([](int folder, const char* name) { ::unlinkat(folder, name, 0); });
    // Destroying the TOpenFile without Close must leave no temporary file behind.
    out.reset();
    const std::set<std::string> expected =
        ending == 0 ? std::set<std::string>{"board.gcode"} : std::set<std::string>{};
    EXPECT_EQ(FilesIn(folder_.File("moved")), expected) << "ending " << ending;
    // Clears the moved folder and makes a fresh one under the old name for the next ending.
    std::filesystem::remove_all(folder_.File("moved"));
    std::filesystem::create_directory(folder_.File("run"));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TemporaryFileTest, testing::Values(TTemporaryKind::Unnamed, TTemporaryKind::Named),
                         [](const testing::TestParamInfo<TTemporaryKind>& info) {
                           return std::string(info.param == TTemporaryKind::Unnamed ? "Unnamed" : "Named");
                         });

TEST(ReplaceWhenComplete, AnOwnerThatGoesAwayWithoutCloseRemovesItsTemporaryFile) {
  TTempFolder folder;
  const std::string path = folder.File("board.gcode");
  {
    TOpenFile out = TOpenFile::ForWriting(path, TWriteMode::ReplaceWhenComplete);
    out.Write("half", 4);
  }
  // Without Close the target was never created, so the folder holds nothing.
  EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

TEST(ReplaceWhenComplete, ALinkStaysALinkToTheNewFile) {
  TTempFolder folder;
  std::filesystem::create_directory(folder.File("sub"));
  WriteFileBytes(folder.File("sub/real.gcode"), "old");
  // The link target is relative, so it resolves from the link's own folder into sub.
  std::filesystem::create_symlink("sub/real.gcode", folder.File("link.gcode"));
  WriteProgram(folder.File("link.gcode"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.gcode")));
  EXPECT_EQ(ReadFileBytes(folder.File("sub/real.gcode")), "new");
  // The real file is replaced in its own folder and leaves no temporary file there.
  EXPECT_EQ(FilesIn(folder.File("sub")), std::set<std::string>{"real.gcode"});
}

TEST(ReplaceWhenComplete, ADeviceIsWrittenAsItIs) {
  // A character device is written directly, not replaced, so /dev/null stays a device.
  WriteProgram("/dev/null", "bytes");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  // Where /dev/full exists, a write to it must fail with the expected error code and text.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ExpectFileError([] { WriteProgram("/dev/full", "bytes"); }, 112, "I/O error 112");
}

TEST(ReplaceWhenComplete, OpeningErrorsAreTheOnesOfWritingInPlace) {
  TTempFolder folder;
  // Both modes must give the same errors for a missing folder, an empty name, an over-long name
  // and a folder as the target.
  for (const TWriteMode mode : {TWriteMode::InPlace, TWriteMode::ReplaceWhenComplete}) {
    ExpectFileError([&] { TOpenFile::ForWriting(folder.File("missing/out.gcode"), mode); }, 3, "Invalid filename");
    ExpectFileError([&] { TOpenFile::ForWriting("", mode); }, 3, "Invalid filename");
    ExpectFileError([&] { TOpenFile::ForWriting(folder.File(std::string(300, 'n')), mode); }, 3, "Invalid filename");
    std::filesystem::create_directories(folder.File("folder"));
    ExpectFileError([&] { TOpenFile::ForWriting(folder.File("folder"), mode); }, 5, "File access denied");
  }
  // None of the failed openings leaves a target or a temporary file behind.
  EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"folder"});
}

}  // namespace
}  // namespace leiterbahn

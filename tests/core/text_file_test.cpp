/*
 * Tests the text file layer: the text for each I/O error code, a writer that ends lines with CR LF
 * and writes in 128-byte blocks, a reader that splits lines and stops at Ctrl-Z, and the mapping
 * of system errors to codes. Opening and writing failures go through ExpectFileError, which
 * requires an EInOutError with a given code and text. TFailingFileCalls, held in its own block, is
 * used to make the open report EACCES even when the tests run as root.
 */
#include "io/text_file.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/failing_file_calls.h"
#include "support/temp_folder.h"

namespace leiterbahn {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TFailingFileCalls;
using testing_support::TFileCall;
using testing_support::TTempFolder;
using testing_support::WriteFileBytes;

// A missing throw is recorded as a failure but the test goes on. Any other exception type is not
// caught here, so gtest fails the test.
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

// Codes without their own text, such as 32 or 112, fall back to "I/O error" followed by the
// number.
TEST(InOutErrorText, HasTheTextOfEachCode) {
  EXPECT_EQ(InOutErrorText(2), "File not found");
  EXPECT_EQ(InOutErrorText(3), "Invalid filename");
  EXPECT_EQ(InOutErrorText(4), "Too many open files");
  EXPECT_EQ(InOutErrorText(5), "File access denied");
  EXPECT_EQ(InOutErrorText(100), "Read beyond end of file");
  EXPECT_EQ(InOutErrorText(101), "Disk full");
  EXPECT_EQ(InOutErrorText(106), "Invalid numeric input");
  EXPECT_EQ(InOutErrorText(32), "I/O error 32");
  EXPECT_EQ(InOutErrorText(112), "I/O error 112");
}

// The longer old content must be gone, so opening truncates the file. Write adds no line end, so
// the last "M5" has none.
TEST(TextFileWriter, EndsLinesWithCrLfAndReplacesAnExistingFile) {
  TTempFolder folder;
  const std::string path = folder.File("out.txt");
  WriteFileBytes(path, "old content that is longer than the new one");
  TTextFileWriter out(path);
  out.WriteLine("G21");
  out.WriteLine("");
  out.Write("M5");
  out.Close();
  EXPECT_EQ(ReadFileBytes(path), "G21\r\n\r\nM5");
}

// Worked trace: 127 bytes stay buffered, so the file is empty. Adding "bc" makes 129, so one
// 128-byte block (127 a's and b) is written and c stays. Adding 300 makes 301, so two more blocks
// are written, giving 384 on disk with 45 left. Close writes those 45, giving 429.
TEST(TextFileWriter, WritesEachTime128BytesHaveGatheredAndTheRestAtClose) {
  TTempFolder folder;
  const std::string path = folder.File("out.txt");
  TTextFileWriter out(path);
  out.Write(std::string(127, 'a'));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  out.Write("bc");
  EXPECT_EQ(ReadFileBytes(path), std::string(127, 'a') + "b");
  out.Write(std::string(300, 'd'));
  EXPECT_EQ(std::filesystem::file_size(path), 384u);
  out.Close();
  EXPECT_EQ(std::filesystem::file_size(path), 429u);
  EXPECT_EQ(out.BytesWritten(), 429u);
}

TEST(TextFileWriter, OpeningErrorsHaveTheirCodes) {
  TTempFolder folder;
  // A missing folder, an empty name and a 300-character name all map to code 3.
  ExpectFileError([&] { TTextFileWriter out(folder.File("missing/out.gcode")); }, 3, "Invalid filename");
  ExpectFileError([&] { TTextFileWriter out(""); }, 3, "Invalid filename");
  ExpectFileError([&] { TTextFileWriter out(folder.File(std::string(300, 'n'))); }, 3, "Invalid filename");
  std::filesystem::create_directory(folder.File("folder"));
  // Opening an existing folder as the output file gives 5, not 3.
  ExpectFileError([&] { TTextFileWriter out(folder.File("folder")); }, 5, "File access denied");
  {
    // A folder the user may not write into; as root only the seam can deny it.
    TFailingFileCalls denied(TFileCall::Open, EACCES);
    ExpectFileError([&] { TTextFileWriter out(folder.File("locked.gcode")); }, 5, "File access denied");
  }
}

// Every write to /dev/full fails with ENOSPC, which maps to 112. In the first case, the 128th byte
// fills the buffer and that Write throws. In the second, the short line stays buffered until
// Close, whose flush throws. A second Close must then do nothing.
TEST(TextFileWriter, AFullDiskFailsAtTheWriteThatFillsTheBufferOrAtClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  {
    TTextFileWriter out("/dev/full");
    out.Write(std::string(127, 'x'));  // still in the buffer
    ExpectFileError([&] { out.Write("y"); }, 112, "I/O error 112");
  }
  TTextFileWriter out("/dev/full");
  out.WriteLine("short");
  ExpectFileError([&] { out.Close(); }, 112, "I/O error 112");
  out.Close();  // already closed: nothing more happens
}

// A CR alone ends a line, as on the machines (and in the replay): a file
// saved with CR-only line ends is read as its lines, not as one.
TEST(TextFileReader, SplitsLinesAtLfAtCrAloneAndAtCrLfOnce) {
  TTempFolder folder;
  const std::string path = folder.File("in.txt");
  // Trace: "th\rree" gives "th" and "ree". "four\r\r" gives "four" and an empty line. The final
  // "\r" ends "last" and adds no further empty line.
  WriteFileBytes(path, "one\r\ntwo\nth\rree\n\nfour\r\rlast\r");
  TTextFileReader in(path);
  std::vector<std::string> lines;
  std::string line;
  while (in.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "th", "ree", "", "four", "", "last"}));
}

TEST(TextFileReader, CtrlZEndsTheData) {
  TTempFolder folder;
  const std::string path = folder.File("in.txt");
  // Ctrl-Z ends the data even in the middle of a line, so "b\x1A" still yields "b". An empty file
  // gives no lines, "\n" gives one empty line, and a final line end never adds an empty line.
  for (const auto& [bytes, expected] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"a\nb\x1A\nc\n", {"a", "b"}},
           {"a\n\x1A" "b", {"a"}},
           {"\x1A" "a", {}},
           {"", {}},
           {"\n", {""}},
           {"a\n", {"a"}},
       }) {
    WriteFileBytes(path, bytes);
    TTextFileReader in(path);
    std::vector<std::string> lines;
    std::string line;
    while (in.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, expected) << "file " << testing::PrintToString(bytes);
  }
}

TEST(TextFileReader, KeepsEveryOtherByteAndReadsLongLines) {
  TTempFolder folder;
  const std::string path = folder.File("in.txt");
  std::string bytes;
  // Bytes 1 to 255, except LF, CR and 26, must come back unchanged. The 200000-byte line checks
  // that a line may grow far past any small buffer.
  for (int c = 1; c < 256; ++c)
    if (c != '\n' && c != '\r' && c != 26) bytes.push_back(static_cast<char>(c));
  const std::string longLine(200000, 'z');
  WriteFileBytes(path, bytes + "\n" + longLine + "\n");
  TTextFileReader in(path);
  std::string line;
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line, bytes);
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line, longLine);
  EXPECT_FALSE(in.ReadLine(line));
}

TEST(TextFileReader, OpeningErrorsHaveTheirCodes) {
  TTempFolder folder;
  ExpectFileError([&] { TTextFileReader in(folder.File("Parameter.ini")); }, 2, "File not found");
  ExpectFileError([&] { TTextFileReader in(folder.File("missing/Parameter.ini")); }, 3, "Invalid filename");
  ExpectFileError([&] { TTextFileReader in(""); }, 3, "Invalid filename");
  // Opening the folder itself for reading gives 5, just as it does for the writer.
  ExpectFileError([&] { TTextFileReader in(folder.Path().string()); }, 5, "File access denied");
  {
    const std::string path = folder.File("locked.ini");
    WriteFileBytes(path, "x");
    TFailingFileCalls denied(TFileCall::Open, EACCES);
    ExpectFileError([&] { TTextFileReader in(path); }, 5, "File access denied");
  }
}

TEST(FileError, MapsSystemErrorsOntoCodesAndTexts) {
  struct Case {
    int systemError;
    TFileAccess access;
    int code;
    const char* text;
  };
  // ENOSPC gives 112 rather than 101, and an error of 0 gives 101 "Disk full". ENOENT while
  // writing gives 3, while a missing file when reading gives 2. An errno with no mapping keeps its
  // own number as the code, with the text "I/O error" and that number.
  for (const Case& c : {Case{EMFILE, TFileAccess::Reading, 4, "Too many open files"},
                        Case{ENFILE, TFileAccess::Writing, 4, "Too many open files"},
                        Case{EACCES, TFileAccess::Writing, 5, "File access denied"},
                        Case{EROFS, TFileAccess::Writing, 5, "File access denied"},
                        Case{ENOSPC, TFileAccess::Writing, 112, "I/O error 112"},
                        Case{0, TFileAccess::Writing, 101, "Disk full"},
                        Case{ENOENT, TFileAccess::Writing, 3, "Invalid filename"},
                        Case{EIO, TFileAccess::Writing, EIO, "I/O error 5"},
                        Case{EBUSY, TFileAccess::Reading, EBUSY, "I/O error 16"}}) {
    const EInOutError error = FileError(c.systemError, c.access, "x");
    EXPECT_EQ(error.ErrorCode(), c.code) << c.text;
    EXPECT_STREQ(error.what(), c.text);
  }
}

}  // namespace
}  // namespace leiterbahn

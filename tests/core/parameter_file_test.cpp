/*
 * Pins down how ReadParameterFile turns a file into TParameterFields strings: which line sets
 * which member, which near-miss lines come back as warnings, the size limits with their error
 * texts, and which paths are read or refused. Each test writes bytes with WriteFileBytes into its
 * own TTempFolder, reads them, and compares fields, warnings or the thrown error. Table rows name
 * the checked member by a pointer to member, so one parameterised test covers any field. A missing
 * or refused file leaves every field empty, including ones set before the call.
 */
#include "job/parameter_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"
#include "io/text_file.h"

namespace leiterbahn {
namespace {

using testing_support::TTempFolder;
using testing_support::WriteFileBytes;

// Starts from empty fields, so the result shows only what the file set; the returned warnings are
// dropped.
TParameterFields ReadFrom(const std::string& path) {
  TParameterFields fields;
  ReadParameterFile(fields, path);
  return fields;
}

struct LineCase {
  const char* file;
  // The member this row checks, applied with .* to the fields read.
  std::string TParameterFields::*field;
  const char* expected;
};

class ParameterLines : public testing::TestWithParam<LineCase> {};

TEST_P(ParameterLines, SetTheirField) {
  TTempFolder folder;
  const std::string path = folder.File("Parameter.ini");
  WriteFileBytes(path, GetParam().file);
  // PrintToString escapes the file's control and non-ASCII bytes in the failure message.
  EXPECT_EQ(ReadFrom(path).*GetParam().field, GetParam().expected) << testing::PrintToString(GetParam().file);
}

// Two rules show here. For the eleven keys of the full-file test below, the key may stand anywhere
// in the line and case counts. The value starts two characters after the line's first colon, so
// "X-Offset:10" gives "0" and "Notiz: X-Offset: 10" gives "X-Offset: 10". Other keys count only
// after leading blanks or a UTF-8 byte order mark, and their value is trimmed. In both, CR or LF
// ends a line, a later line wins, and Ctrl-Z ends the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterLines,
    testing::Values(
        // The character after the first colon is skipped, whatever it is.
        LineCase{"X-Offset:10\n", &TParameterFields::OffsetX, "0"},
        LineCase{"X-Offset: 10 \n", &TParameterFields::OffsetX, "10 "},
        LineCase{"Laser-ein Kommando: M3 S255\n", &TParameterFields::LaserOn, "M3 S255"},
        LineCase{"Notiz: X-Offset: 10\n", &TParameterFields::OffsetX, "X-Offset: 10"},
        LineCase{"X-Offset:\n", &TParameterFields::OffsetX, ""},
        LineCase{"X-Offset: \n", &TParameterFields::OffsetX, ""},
        LineCase{"x-offset: 10\n", &TParameterFields::OffsetX, ""},
        LineCase{"X-Offset: 1\nX-Offset: 2\n", &TParameterFields::OffsetX, "2"},
        LineCase{"X-Offset: 1\x1AX-Offset: 2\n", &TParameterFields::OffsetX, "1"},
        LineCase{"X-Offset: 5\r\n", &TParameterFields::OffsetX, "5"},
        LineCase{"X-Offset: 5\rmm\n", &TParameterFields::OffsetX, "5"},  // CR alone ends the line
        LineCase{"Max Acceleration: M201 X500 Y500\n", &TParameterFields::MaxAcceleration, "M201 X500 Y500"},
        LineCase{"Default Acceleration: M204 S500", &TParameterFields::DefaultAcceleration, "M204 S500"},
        LineCase{"Beschleunigung: 800,600\n", &TParameterFields::Acceleration, "800,600"},
        LineCase{"Maximalgeschwindigkeit: 6000\n", &TParameterFields::MaxRate, "6000"},
        LineCase{"Knickabweichung: 0.02\n", &TParameterFields::JunctionDeviation, "0.02"},
        // Bytes are kept as they are, Latin-1 or anything else.
        LineCase{"Laser-aus Kommando: M5 ;\xE4\xF6\xFC\n", &TParameterFields::LaserOff, "M5 ;\xE4\xF6\xFC"},
        // The controller and the raster path, optional keys.
        LineCase{"Steuerung: grbl\n", &TParameterFields::Controller, "grbl"},
        LineCase{"Laserleistung: 1000\n", &TParameterFields::LaserPower, "1000"},
        LineCase{"Laserleistung: 80 %\n", &TParameterFields::LaserPower, "80 %"},
        LineCase{"Maximalleistung: 1000\n", &TParameterFields::MaxPower, "1000"},
        LineCase{"Beidseitig scannen: ja\n", &TParameterFields::Bidirectional, "ja"},
        LineCase{"Zeilen kuerzen: ja\n", &TParameterFields::Trim, "ja"},
        LineCase{"Eilgang ab Luecke: 3\n", &TParameterFields::RapidGap, "3"},
        LineCase{"Ueberlauf: 2.5\n", &TParameterFields::Overscan, "2.5"},
        LineCase{"Eilgang ab Luecke: 3\n", &TParameterFields::RapidSpeed, ""},
        // The keys added later: at the start of a line only, the value without blanks around it.
        LineCase{"Steuerung:grbl\n", &TParameterFields::Controller, "grbl"},
        LineCase{"  Steuerung:  marlin \t\n", &TParameterFields::Controller, "marlin"},
        LineCase{"\tUeberlauf: 2.5\n", &TParameterFields::Overscan, "2.5"},
        LineCase{"Beschleunigung:800 \n", &TParameterFields::Acceleration, "800"},
        LineCase{"Laserleistung:\n", &TParameterFields::LaserPower, ""},
        LineCase{"  Maximalleistung:255\t\n", &TParameterFields::MaxPower, "255"},
        LineCase{"; Maximalleistung: 255\n", &TParameterFields::MaxPower, ""},
        LineCase{"; Steuerung: grbl\n", &TParameterFields::Controller, ""},
        LineCase{"Notiz: Eilgang ab Luecke: 3\n", &TParameterFields::RapidGap, ""},
        LineCase{"Steuerung: grbl ; Laser\n", &TParameterFields::Controller, "grbl ; Laser"},
        LineCase{"\xEF\xBB\xBFSteuerung: grbl\n", &TParameterFields::Controller, "grbl"},
        // A mill's keys, their umlauts in UTF-8 or in Latin-1; the same letters otherwise are no key.
        LineCase{"Fr\xC3\xA4stiefe: -0,1\n", &TParameterFields::CutDepth, "-0,1"},
        LineCase{"Fr\xE4stiefe: -0,1\n", &TParameterFields::CutDepth, "-0,1"},
        LineCase{"Sicherheitsh\xF6he: 2\n", &TParameterFields::SafeHeight, "2"},
        LineCase{"Sicherheitsh\xC3\xB6he:2\n", &TParameterFields::SafeHeight, "2"},
        LineCase{"Sicherheitsh\xC3\xA4he: 2\n", &TParameterFields::SafeHeight, ""},
        LineCase{"Spindeldrehzahl: 12000\n", &TParameterFields::SpindleSpeed, "12000"},
        LineCase{"Anlaufzeit: 1,5\n", &TParameterFields::SpinUp, "1,5"},
        // The classic keys keep their rule byte for byte.
        LineCase{" X-Offset:  10 \n", &TParameterFields::OffsetX, " 10 "},
        LineCase{"; Laser-ein Kommando: M3\n", &TParameterFields::LaserOn, "M3"}));

// ---- Lines that resemble a key ----------------------------------------------

struct TResemblingCase {
  const char* File;
  // Expected warnings in order: line number, line text, and the key the line resembles.
  std::vector<TParameterLineWarning> Expected;
};

// gtest finds this overload by argument lookup and names a failing row by its file text.
void PrintTo(const TResemblingCase& c, std::ostream* os) { *os << testing::PrintToString(c.File); }

class ParameterResemblingLines : public testing::TestWithParam<TResemblingCase> {};

TEST_P(ParameterResemblingLines, AreIgnoredAndNamedWithTheKey) {
  TTempFolder folder;
  const std::string path = folder.File("Parameter.ini");
  WriteFileBytes(path, GetParam().File);
  TParameterFields fields;
  const std::vector<TParameterLineWarning> warnings = ReadParameterFile(fields, path);
  // Sizes are checked first, so the loop can index both vectors.
  ASSERT_EQ(warnings.size(), GetParam().Expected.size());
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    // Line numbers count from 1, and the text comes without its CR LF, as the second row shows.
    EXPECT_EQ(warnings[i].LineNumber, GetParam().Expected[i].LineNumber);
    EXPECT_EQ(warnings[i].Line, GetParam().Expected[i].Line);
    EXPECT_STREQ(warnings[i].Key, GetParam().Expected[i].Key);
  }
  if (!warnings.empty()) {
    // A warned line sets nothing. This is checked only when warnings came, since a row with the
    // exact key does set Controller.
    EXPECT_EQ(fields.Controller, "");  // ignored as before
  }
}

// Warned: a key in other case, with a blank before the colon, with a letter dropped or two
// swapped, or with a blank doubled. Not warned: a key behind other text, a line opening with ";"
// or "#", a line without a colon, a colon line near no key, and a key itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterResemblingLines,
    testing::Values(
        TResemblingCase{"steuerung: grbl\n", {{1, "steuerung: grbl", "Steuerung:"}}},
        TResemblingCase{"; Kopf\r\nLasergeschwindigkeit: 20\r\nSteuerung : grbl\r\n",
                        {{3, "Steuerung : grbl", "Steuerung:"}}},
        TResemblingCase{"Steuerng: grbl\n", {{1, "Steuerng: grbl", "Steuerung:"}}},
        TResemblingCase{"Ueberluaf: 2\n", {{1, "Ueberluaf: 2", "Ueberlauf:"}}},
        TResemblingCase{"X-Ofset: 10\n", {{1, "X-Ofset: 10", "X-Offset:"}}},
        TResemblingCase{"x-offset: 10\n", {{1, "x-offset: 10", "X-Offset:"}}},
        TResemblingCase{"MAXACCELERATION: M201 X500\n", {{1, "MAXACCELERATION: M201 X500", "Max Acceleration:"}}},
        TResemblingCase{"Laserleistng: 1000\nZeilen  kuerzen: ja\n",
                        {{1, "Laserleistng: 1000", "Laserleistung:"}, {2, "Zeilen  kuerzen: ja", "Zeilen kuerzen:"}}},
        // Nothing near a key, a comment, a line without a ":", a key itself.
        TResemblingCase{"Notiz: Steuerung: grbl\n", {}}, TResemblingCase{"; Steuerung: grbl\n", {}},
        TResemblingCase{"# Ueberlauf: 2\n", {}}, TResemblingCase{"Steuerung grbl\n", {}},
        TResemblingCase{"Datum: 2024\n", {}}, TResemblingCase{"Steuerung: grbl\n", {}},
        TResemblingCase{"Lasergeschwindigkeit: 20\n", {}}));

// Every line is tested against every key as a substring, so a key that
// holds another would set both fields.
TEST(ParameterFile, NoKeyHoldsAnother) {
  // Keys are told apart by address, so none is compared with itself.
  for (const TParameterKey& outer : kParameterKeys)
    for (const TParameterKey& inner : kParameterKeys)
      if (&outer != &inner) {
        EXPECT_EQ(std::string(outer.Key).find(inner.Key), std::string::npos) << outer.Key;
      }
}

TEST(ParameterFile, FillsAllElevenFieldsFromTheirKeys) {
  TTempFolder folder;
  const std::string path = folder.File("Parameter.ini");
  WriteFileBytes(path,
                 "; Diodenlaser\n"
                 "Lasergeschwindigkeit: 50\n"
                 "Eilganggeschwindigkeit: 100\n"
                 "Z-Geschwindigkeit: 10\n"
                 "RGB-Summenfilter: 128\n"
                 "Laser-ein Kommando: M3\n"
                 "Laser-aus Kommando: M5\n"
                 "X-Offset: 10\n"
                 "Y-Offset: 20\n"
                 "Z-Offset: 5\n"
                 "Max Acceleration: M201 X500\n"
                 "Default Acceleration: M204 S500\n");
  // Set member by member, so the comparison also proves every other member stays empty.
  TParameterFields expected;
  expected.LaserSpeed = "50";
  expected.RapidSpeed = "100";
  expected.ZSpeed = "10";
  expected.Threshold = "128";
  expected.LaserOn = "M3";
  expected.LaserOff = "M5";
  expected.OffsetX = "10";
  expected.OffsetY = "20";
  expected.OffsetZ = "5";
  expected.MaxAcceleration = "M201 X500";
  expected.DefaultAcceleration = "M204 S500";
  EXPECT_EQ(ReadFrom(path), expected);

  std::string crlf;
  // Puts a CR before each LF, giving CR LF endings.
  for (char c : testing_support::ReadFileBytes(path)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  WriteFileBytes(path, crlf);
  EXPECT_EQ(ReadFrom(path), expected);

  // CR-only line ends, as old Mac editors save: the same fields, not one line.
  std::string cr;
  // Drops every LF from the CR LF text just written, leaving CR alone as the line end; this relies
  // on the step above having run.
  for (char c : testing_support::ReadFileBytes(path))
    if (c != '\n') cr += c;
  WriteFileBytes(path, cr);
  EXPECT_EQ(ReadFrom(path), expected);
}

TEST(ParameterFile, OneLineWithTwoKeysSetsBoth) {
  TTempFolder folder;
  const std::string path = folder.File("Parameter.ini");
  WriteFileBytes(path, "X-Offset: 7 Y-Offset: 8\n");
  const TParameterFields fields = ReadFrom(path);
  // Both keys match the one line, and both values start after its first colon, so OffsetY gets the
  // same text, not "8".
  EXPECT_EQ(fields.OffsetX, "7 Y-Offset: 8");
  EXPECT_EQ(fields.OffsetY, "7 Y-Offset: 8");
}

TEST(ParameterFile, AMissingFileLeavesEveryFieldEmptyAndRaises) {
  TTempFolder folder;
  // Preset values show that a failed read also clears what earlier reads left.
  TParameterFields fields;  // filled from an earlier read
  fields.LaserOn = std::string(2, 'M');
  fields.OffsetZ = std::string(1, '5');
  try {
    ReadParameterFile(fields, folder.File("Parameter.ini"));
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    // A missing file surfaces as EInOutError code 2, "File not found".
    EXPECT_EQ(error.ErrorCode(), 2);
    EXPECT_STREQ(error.what(), "File not found");
  }
  EXPECT_EQ(fields, TParameterFields{});
}

TEST(ParameterFile, AFolderInPlaceOfTheFileIsRefused) {
  TTempFolder folder;
  TParameterFields fields;
  // A folder path raises EInOutError.
  EXPECT_THROW(ReadParameterFile(fields, folder.Path().string()), EInOutError);
}

// ---- Limits ----------------------------------------------------------------

struct TLimitCase {
  // Suffix of the instance name, taken by the generator at the table's end.
  const char* Name;
  std::string File;
  const char* Error;  // after "Parameterdatei <path>, "; nullptr: read without error
};

void PrintTo(const TLimitCase& c, std::ostream* os) { *os << c.Name; }

class ParameterLimits : public testing::TestWithParam<TLimitCase> {};

// 2 + 1020 + 2 bytes, so 1024 of these lines make exactly 1 MiB.
const std::string kCommentLine = "; " + std::string(1020, '-') + "\r\n";  // 1 KiB a line

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

TEST_P(ParameterLimits, RefuseAFileOrAValueTooLargeNamingFileAndLine) {
  TTempFolder folder;
  const std::string path = folder.File("Parameter.ini");
  WriteFileBytes(path, GetParam().File);
  TParameterFields fields;
  // A null Error means the file must read without throwing.
  if (GetParam().Error == nullptr) {
    EXPECT_NO_THROW(ReadParameterFile(fields, path));
    return;
  }
  try {
    ReadParameterFile(fields, path);
    ADD_FAILURE() << "no error";
  } catch (const EParameterFileError& error) {
    // The message is "Parameterdatei", the path and a comma, then the row's line and reason.
    EXPECT_EQ(error.what(), "Parameterdatei " + path + ", " + GetParam().Error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterLimits,
    testing::Values(
        TLimitCase{"OneMebibyte", Repeated(kCommentLine, 1024), nullptr},
        TLimitCase{"OneByteMore", Repeated(kCommentLine, 1024) + "X", "Zeile 1025: die Datei ist größer als 1 MiB"},
        TLimitCase{"OneLongLine", std::string(2 * 1024 * 1024, 'a'), "Zeile 1: die Datei ist größer als 1 MiB"},
        TLimitCase{"ValueOf4KiB", "X-Offset: " + std::string(4096, '7') + "\r\n", nullptr},
        TLimitCase{"ValueOneLonger", "; Maschine\r\nX-Offset: " + std::string(4097, '7') + "\r\n",
                   "Zeile 2: der Wert ist länger als 4 KiB"},
        // A long line that is no key's is no value.
        TLimitCase{"LongComment", "; " + std::string(100000, 'c') + "\r\n", nullptr}),
    [](const testing::TestParamInfo<TLimitCase>& info) { return std::string(info.param.Name); });

// /dev/zero has no end, so the read must stop at the 1 MiB limit and throw EParameterFileError.
TEST(ParameterFile, ALinkToAnEndlessDeviceEndsAtTheLimit) {
  TTempFolder folder;
  const std::string path = folder.File("Parameter.ini");
  std::filesystem::create_symlink("/dev/zero", path);
  TParameterFields fields;
  EXPECT_THROW(ReadParameterFile(fields, path), EParameterFileError);
}

// The window takes a regular file only: a pipe would hold it at the opening
// before it is shown, a device would give no end.
TEST(ParameterFile, ARegularFileOnlyIsTakenWhenAsked) {
  TTempFolder folder;
  const std::string pipe = folder.File("pipe.ini");
  // Opening a FIFO for reading waits for a writer, so the refusal must come without that wait or
  // the test would hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string link = folder.File("zero.ini");
  std::filesystem::create_symlink("/dev/zero", link);
  // A pipe, a device link and a folder each give code 5, "File access denied", and the preset
  // LaserOn must be cleared.
  for (const std::string& path : {pipe, link, folder.Path().string()}) {
    SCOPED_TRACE(path);
    TParameterFields fields;
    fields.LaserOn = "M3";
    try {
      ReadParameterFile(fields, path, TParameterFileKinds::RegularFileOnly);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.ErrorCode(), 5);
      EXPECT_STREQ(error.what(), "File access denied");
    }
    EXPECT_EQ(fields, TParameterFields{});
  }
  const std::string file = folder.File("Parameter.ini");
  WriteFileBytes(file, "Laser-ein Kommando: M3 S99\r\n");
  TParameterFields fields;
  // A plain file still reads under RegularFileOnly, with its CR LF dropped from the value.
  ReadParameterFile(fields, file, TParameterFileKinds::RegularFileOnly);
  EXPECT_EQ(fields.LaserOn, "M3 S99");
}

// As "-p <(...)" hands it over: a pipe, which has no size to ask for.
TEST(ParameterFile, IsReadFromAPipe) {
  TTempFolder folder;
  const std::string path = folder.File("pipe.ini");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Each end of a FIFO waits at opening for the other, so the writer runs on its own thread while
  // this one reads; join waits for it before the check.
  std::thread writer([&] { WriteFileBytes(path, "Laser-ein Kommando: M3 S99\r\n"); });
  const TParameterFields fields = ReadFrom(path);
  writer.join();
  EXPECT_EQ(fields.LaserOn, "M3 S99");
}

}  // namespace
}  // namespace leiterbahn

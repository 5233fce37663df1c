/*
 * Checks that UpdatedParameterText and UpdateParameterFile rewrite only the values that differ
 * between the fields as read and the wanted ones. A changed value replaces the one in the winning
 * line, and a new key is appended in the file's line-ending style, before any Ctrl-Z. All other
 * bytes stay. Each row also writes the file and reads it back, which must give the wanted fields.
 */
#include "job/parameter_file_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace leiterbahn {
namespace {

using testing_support::TTempFolder;
using testing_support::WriteFileBytes;

struct UpdateCase {
  const char* name;
  std::string before;
  std::string TParameterFields::*field;
  std::string value;
  std::string after;
};

// Each case changes one value of the file as read.
class ParameterUpdates : public testing::TestWithParam<UpdateCase> {};

TEST_P(ParameterUpdates, ChangeOnlyTheValue) {
  const UpdateCase& c = GetParam();
  TTempFolder folder;
  const std::string path = folder.File("Parameter.ini");
  WriteFileBytes(path, c.before);
  TParameterFields read;
  ReadParameterFile(read, path);
  TParameterFields wanted = read;
  // Wanted differs from what was read in one member only.
  wanted.*c.field = c.value;
  EXPECT_EQ(UpdatedParameterText(c.before, read, wanted), c.after);

  UpdateParameterFile(path, read, wanted);
  TParameterFields again;
  ReadParameterFile(again, path);
  EXPECT_EQ(again, wanted);  // the reader reads back exactly what was written
}

// Latin-1 bytes, a commented-out key and a key without a blank after its colon, so the rows check
// that untouched bytes survive.
const std::string kCommented =
    "; Maschine \xC4nderung (Latin-1)\r\n"
    "Laser-ein Kommando: M3 S255 ;\xB5m\r\n"
    "Steuerung: classic\r\n"
    "# Steuerung: grbl\r\n"
    "X-Offset:10\r\n";

// Worked: the reader takes "X-Offset:10" as "0" by skipping the "1", so setting "5" keeps the "1"
// and writes "X-Offset:15". Emptying a value leaves no blank after the colon, and an empty file
// gets CR LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterUpdates,
    testing::Values(
        UpdateCase{"later key replaced", kCommented, &TParameterFields::Controller, "grbl",
                   "; Maschine \xC4nderung (Latin-1)\r\nLaser-ein Kommando: M3 S255 ;\xB5m\r\nSteuerung: grbl\r\n"
                   "# Steuerung: grbl\r\nX-Offset:10\r\n"},
        // The character after the colon is skipped whatever it is: "1" stays.
        UpdateCase{"classic key keeps the skipped character", kCommented, &TParameterFields::OffsetX, "5",
                   "; Maschine \xC4nderung (Latin-1)\r\nLaser-ein Kommando: M3 S255 ;\xB5m\r\nSteuerung: classic\r\n"
                   "# Steuerung: grbl\r\nX-Offset:15\r\n"},
        UpdateCase{"new key at the end with CR LF", kCommented, &TParameterFields::Isolation, "2",
                   kCommented + "Isolation: 2\r\n"},
        UpdateCase{"new key after a last line without an end", "X-Offset: 10\nY-Offset: 20",
                   &TParameterFields::Mirror, "ja", "X-Offset: 10\nY-Offset: 20\nSpiegeln: ja\n"},
        UpdateCase{"before Ctrl-Z", "X-Offset: 10\r\n\x1AZ-Offset: 3\r\n", &TParameterFields::Order, "Zeilen",
                   "X-Offset: 10\r\nReihenfolge: Zeilen\r\n\x1AZ-Offset: 3\r\n"},
        UpdateCase{"the line that wins", "Zeilenabstand: 0.1\nZeilenabstand: 0.2\n", &TParameterFields::LineInterval,
                   "0,08", "Zeilenabstand: 0.1\nZeilenabstand: 0,08\n"},
        UpdateCase{"emptied", "  Laserleistung: 80 %\n", &TParameterFields::LaserPower, "", "  Laserleistung:\n"},
        UpdateCase{"into an empty file", "", &TParameterFields::Controller, "grbl", "Steuerung: grbl\r\n"}),
    [](const testing::TestParamInfo<UpdateCase>& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(ParameterFileUpdate, UnchangedValuesLeaveTheFileAlone) {
  TTempFolder folder;
  const std::string path = folder.File("Parameter.ini");
  WriteFileBytes(path, kCommented);
  // Taken before the update, to show that nothing was written.
  const auto written = std::filesystem::last_write_time(path);
  TParameterFields read;
  ReadParameterFile(read, path);
  EXPECT_EQ(UpdatedParameterText(kCommented, read, read), kCommented);
  UpdateParameterFile(path, read, read);
  EXPECT_EQ(std::filesystem::last_write_time(path), written);
}

TEST(ParameterFileUpdate, MissingFileIsCreated) {
  TTempFolder folder;
  const std::string path = folder.File("Parameter.ini");
  TParameterFields wanted;
  wanted.LaserSpeed = "50";
  // With empty read fields and a missing file, the update creates the file.
  UpdateParameterFile(path, TParameterFields{}, wanted);
  TParameterFields again;
  ReadParameterFile(again, path);
  EXPECT_EQ(again, wanted);
}

}  // namespace
}  // namespace leiterbahn

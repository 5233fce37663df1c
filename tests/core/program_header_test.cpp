/*
 * Checks that ControllerOfHeader names the profile that wrote a program from its opening lines
 * alone. ProgramOf runs the generator for a profile and reads the written file back.
 * GrblCommentAfter builds programs that put the grbl comment just inside or just beyond
 * kHeaderLines non-blank lines. Hand-written texts cover carriage-return line ends, a foreign
 * program and an empty one. Every case names the controller it expects, or nullopt when no profile
 * is recognised.
 */
#include "machine/program_header.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_folder.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

using testing_support::ReadFileBytes;
using testing_support::TTempFolder;

// The beginning of the program the generator writes for a profile.
std::string ProgramOf(const char* controller, bool homingAndOutline, int toolMode = kToolModeLaser) {
  TTempFolder folder;
  TGCodeJob job = testing_support::WorkedExampleJob(folder.File("p.gcode"));
  job.ControllerText = controller;
  job.LaserPowerText = "255";
  // One flag sets homing, outline and the pause after the outline together, so each "Bare" case
  // checks a header with none of those lines in front of it.
  job.Homing = job.Outline = job.PauseAfterOutline = homingAndOutline;
  job.ToolMode = toolMode;
  Generate(job, nullptr, nullptr);
  // The file is read before `folder` goes out of scope at the end of this call.
  return ReadFileBytes(job.OutputFileName);
}

// Blank lines do not count.
std::string GrblCommentAfter(std::size_t lines) {
  std::string program;
  // Each pass adds a G21 line and an empty line, both ending in CRLF. For lines = 2 the result is
  // "G21\r\n\r\nG21\r\n\r\n; grbl 1.1\r\n", which makes the comment the third non-blank line.
  for (std::size_t i = 0; i < lines; ++i) program += "G21\r\n\r\n";
  return program + "; grbl 1.1\r\n";
}

struct THeaderCase {
  const char* Name;
  std::string Program;
  std::optional<TController> Expected;
};

// gtest prints a failing parameter through this overload, so only the case's name appears and not
// the whole program text.
void PrintTo(const THeaderCase& c, std::ostream* os) { *os << c.Name; }

class ProgramHeaders : public testing::TestWithParam<THeaderCase> {};

TEST_P(ProgramHeaders, NameTheFirmwareOfOurPrograms) {
  // A failure shows at most the first 400 characters of the program.
  EXPECT_EQ(ControllerOfHeader(GetParam().Program), GetParam().Expected) << GetParam().Program.substr(0, 400);
}

// The final lambda turns each case's Name into the test's name, so every Name must be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramHeaders,
    testing::Values(
        THeaderCase{"Classic", ProgramOf("", true), TController::Classic},
        THeaderCase{"ClassicBare", ProgramOf("classic", false), TController::Classic},
        THeaderCase{"Grbl", ProgramOf("grbl", true), TController::Grbl},
        THeaderCase{"GrblBare", ProgramOf("grbl", false), TController::Grbl},
        THeaderCase{"Marlin", ProgramOf("marlin", true), TController::Marlin},
        THeaderCase{"MarlinBare", ProgramOf("marlin", false), TController::Marlin},
        THeaderCase{"LinuxCnc", ProgramOf("linuxcnc", true), TController::LinuxCnc},
        // Z feed has no inline laser: the classic program, timed alike.
        THeaderCase{"MarlinZFeed", ProgramOf("marlin", true, kToolModeZFeed), TController::Classic},
        THeaderCase{"GrblWithCarriageReturnsAndHomingFirst", "$H\r; grbl 1.1, Laser-Modus\rG21\r", TController::Grbl},
        THeaderCase{"SomeoneElses", "G21\nG90\nM3 S1000\nG1 X10 F600\n", std::nullopt},
        THeaderCase{"ClassicCommentNotFirst", "G21\nM17  ;Schrittmotoren ein\n", std::nullopt},
        THeaderCase{"GrblCommentTooLate", GrblCommentAfter(kHeaderLines), std::nullopt},
        THeaderCase{"GrblCommentLastInTime", GrblCommentAfter(kHeaderLines - 1), TController::Grbl},
        THeaderCase{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<THeaderCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace leiterbahn

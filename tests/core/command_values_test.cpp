#include "job/command_values.h"

#include <gtest/gtest.h>

#include <string>

#include "job/parameter_file.h"
#include "support/worked_example.h"

namespace leiterbahn {
namespace {

// Every text the program holds as it stands, refused for each byte at which a
// machine ends or breaks off a line, and named by its key.
TEST(CommandValues, RefuseLineEndsNulAndCtrlXNamingTheKey) {
  struct TText {
    std::string TGCodeJob::*Text;
    const char* Key;
  };
  const TText texts[] = {
      {&TGCodeJob::LaserOnText, "Laser-ein Kommando"},  {&TGCodeJob::LaserOffText, "Laser-aus Kommando"},
      {&TGCodeJob::MaxAccelerationText, "Max Acceleration"}, {&TGCodeJob::DefaultAccelerationText, "Default Acceleration"},
      {&TGCodeJob::OffsetXText, "X-Offset"},            {&TGCodeJob::OffsetYText, "Y-Offset"},
      {&TGCodeJob::OffsetZText, "Z-Offset"},
  };
  const struct {
    char Byte;
    const char* Code;
  } bytes[] = {{'\r', "0x0D"}, {'\n', "0x0A"}, {'\0', "0x00"}, {'\x18', "0x18"}};
  for (const TText& text : texts) {
    for (const auto& byte : bytes) {
      TGCodeJob job = testing_support::WorkedExampleJob("out.gcode");
      job.*text.Text = std::string("M5 ;a") + byte.Byte + "M3";
      try {
        CheckCommandValues(job);
        ADD_FAILURE() << text.Key << " " << byte.Code;
      } catch (const ECommandValueError& error) {
        EXPECT_EQ(error.what(), std::string(text.Key) + " enthält an Stelle 6 das Steuerzeichen " + byte.Code +
                                    ", an dem die Steuerung die Zeile beendet oder abbricht; ein Kommando muss eine "
                                    "Zeile bleiben");
      }
    }
  }
}

// Other control bytes are written as they stand (grbl throws away those
// below the blank), and the texts the program does not hold as they stand
// are not checked here.
TEST(CommandValues, PassOtherControlBytesAndOtherTexts) {
  TGCodeJob job = testing_support::WorkedExampleJob("out.gcode");
  job.LaserOnText = "M3\tS255";
  job.LaserOffText = "M5 \x01\t\x7F";
  job.ThresholdText = "12\r";
  job.LaserSpeedText = std::string("5\0", 2);
  EXPECT_NO_THROW(CheckCommandValues(job));
}

}  // namespace
}  // namespace leiterbahn

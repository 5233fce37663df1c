#include "job/command_values.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "job/parameter_file.h"

namespace leiterbahn {

namespace {

// The job's texts the program holds as they stand.
constexpr std::array kWrittenAsTheyStand = {
    &TGCodeJob::LaserOnText,     &TGCodeJob::LaserOffText,        &TGCodeJob::MaxAccelerationText,
    &TGCodeJob::DefaultAccelerationText, &TGCodeJob::OffsetXText, &TGCodeJob::OffsetYText,
    &TGCodeJob::OffsetZText,
};

// The bytes at which a machine's line ends or breaks off: LF and CR (grbl
// and Marlin end a line at either), NUL (it ends a text in C, so a sender or
// firmware that holds a line as one cuts it there) and Ctrl-X (grbl's
// real-time soft reset, acted on wherever it stands). Other control bytes
// are written as they stand: grbl throws away those below the blank.
bool EndsOrBreaksALine(char c) { return c == '\n' || c == '\r' || c == '\0' || c == '\x18'; }

// "Laser-aus Kommando:" -> "Laser-aus Kommando", as the window's labels read.
std::string_view ShownKey(std::string_view key) {
  if (!key.empty() && key.back() == ':') key.remove_suffix(1);
  return key;
}

void CheckOneLine(std::string_view text, std::string_view key) {
  const auto found = std::find_if(text.begin(), text.end(), EndsOrBreaksALine);
  if (found == text.end()) return;
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(*found));
  throw ECommandValueError(std::string(ShownKey(key)) + " enthält an Stelle " + std::to_string(found - text.begin() + 1) +
                           " das Steuerzeichen " + code +
                           ", an dem die Steuerung die Zeile beendet oder abbricht; ein Kommando muss eine Zeile bleiben");
}

}  // namespace

void CheckCommandValues(const TGCodeJob& job) {
  for (const TParameterKey& key : kParameterKeys)
    if (std::find(kWrittenAsTheyStand.begin(), kWrittenAsTheyStand.end(), key.JobText) != kWrittenAsTheyStand.end())
      CheckOneLine(job.*key.JobText, key.Key);
}

}  // namespace leiterbahn

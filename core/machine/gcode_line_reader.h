// Reading one line of a G-code program into what it asks the machine to do,
// for the replay (gcode_replay.h): the axis words, feed, power, P, the
// motion mode, the tool switch and the few commands the replay follows. The
// line's words are only gathered here; acting on them, in the firmware's
// order, is the replay's part.
//
// A line is refused, as grbl refuses it, when it holds a G or M code the
// replay does not know (among them non-integer codes other than G90.1 and
// G91.1: "G0.04"), or two codes of one modal group ("G0 G1", "M3 M5").
// Refusals throw EReplayError naming the line: "Zeile 3: G91 wird nicht
// unterstützt".
//
//   TLineWords words = ReadGCodeLine("G1 X10 F1200", 17);   // words.X == 10
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/burn_rule.h"

namespace leiterbahn {

enum class TMotion { None, Rapid, Linear };
enum class TProgramStop { Pause, End };  // M0 and M1; M2 and M30

// What one line asks for, gathered before anything is done, because the
// firmware acts on a line's words in a fixed order (feed, power, tool,
// dwell, homing, motion), not in the order they are written.
struct TLineWords {
  std::optional<double> X, Y, Z, F, S, P;
  std::optional<TMotion> Motion;
  std::optional<TSpindle> Spindle;
  bool Dwell = false;
  bool Home = false;
  bool MaxAcceleration = false;      // M201
  bool DefaultAcceleration = false;  // M204
  std::optional<TProgramStop> Stop;
  int StopCode = 0;                  // its M number: 0, 1, 2 or 30
  bool Percent = false;              // a line of "%" alone
  bool HasAxis() const { return X || Y || Z; }
};

// The line's text without its line end; lineNumber is for the messages.
TLineWords ReadGCodeLine(std::string_view line, std::uint64_t lineNumber);

// A binary file shows itself by bytes that no text line holds.
void RefuseControlCharacters(std::string_view line, std::uint64_t lineNumber);

[[noreturn]] void RefuseLine(std::uint64_t lineNumber, const std::string& what);

}  // namespace leiterbahn

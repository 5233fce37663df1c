// Replay of a G-code program as a machine follows it: the position, the
// motion mode, the feed, the tool and its power, line by line. What the
// program does is handed to a sink as it happens (moves with the tool working
// or travelling, dwells, the points where the firmware's planner must come
// to rest, homing and the program's own acceleration lines), so a program of
// any size is replayed without being held in memory.
//
// Lines end where grbl's and Marlin's end: at LF, at CR alone, and at CR LF
// once (io/line_ends.h), so "M5\rM3 S255" is two lines, as on the machine.
// A UTF-8 byte order mark before the first line is skipped, as the
// parameter file skips it (in the program's first piece of bytes).
// Read: G0/G00, G1/G01 with X Y Z F S, modal (axis words without a G code
// repeat the last motion mode), G4 P, G21, G90, G28 and $H (homing: the
// position becomes 0, 0, 0), M3/M4 (tool on), M5 (off), S on any line (S0 is
// off), M0/M1 (a stop), M2/M30 and "%" (the program's end), M201 X Y and
// M204 S/P. A line's words act in grbl's order, whatever order they are
// written in: feed, power, tool, dwell, homing, motion, stop. Where the tool
// works and where the program ends is the firmware's (burn_rule.h). Passed
// over: M7 to M9 (coolant, air assist), M17, M18, M84 (steppers), M106, M107
// (fans), N, T and E words, "$" settings, modes that move nothing (G17,
// G40, G49, G54, G61, G64, G80, G90.1, G91.1, G94), comments after ";" and
// in "( )", empty lines. Words need no blanks between them ("G1X10S500") and
// may be lower case. What would make the replay wrong (G91, G20, G2/G3 and
// arc words, G92 and every other G or M code, non-integer ones such as
// "G0.04" among them, two codes of one modal group on a line such as "G0 G1"
// or "M3 M5", axes A to C and U to W, G28 with axis words, a word without its
// number, control bytes of a binary file, a line over 1 MiB) throws
// EReplayError naming the line: "Zeile 17: G91 wird nicht unterstützt"
// (gcode_line_reader.h reads the words).
//
//   TReplayCounter counter;                       // a sink that only counts
//   TReplayCounts counts = ReplayGCodeFile("board.gcode", counter);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "io/line_follower.h"
#include "machine/burn_rule.h"

namespace leiterbahn {

struct TReplayPosition {
  double X = 0, Y = 0, Z = 0;

  friend bool operator==(const TReplayPosition&, const TReplayPosition&) = default;
};

// One straight move from one position to another.
struct TReplayMove {
  TReplayPosition From;
  TReplayPosition To;
  bool Rapid = false;           // G0: at the machine's maximum rate
  double Feed = 0;              // F in force, mm/min; 0 while none has been set
  bool FeedSet = false;         // an F has been programmed (it may be 0 or less)
  double Power = 0;             // S in force (0 while none has been set)
  bool Working = false;         // the tool works along this move
  // Where it works: the whole move, or from or to where it crosses the
  // working height (burn_rule.h); From and To while it does not work.
  TReplayPosition WorkFrom;
  TReplayPosition WorkTo;
  std::uint64_t LineNumber = 0; // 1-based line of the program
};

class TReplaySink {
 public:
  virtual ~TReplaySink() = default;
  virtual void Move(const TReplayMove& /*move*/) {}
  // G4 P<p>: p as written; milliseconds or seconds is the firmware's choice.
  virtual void Dwell(double /*p*/, std::uint64_t /*lineNumber*/) {}
  // The firmware brings the machine to rest before it goes on: a change
  // among M3/M4/M5, or an S on a line without motion.
  virtual void Synchronize(std::uint64_t /*lineNumber*/) {}
  // G28 or $H; the position is 0, 0, 0 afterwards.
  virtual void Home(std::uint64_t /*lineNumber*/) {}
  // M201 X.. Y..: maximum acceleration per axis, mm/s² (each word optional).
  virtual void MaxAcceleration(std::optional<double> /*x*/, std::optional<double> /*y*/,
                               std::uint64_t /*lineNumber*/) {}
  // M204 S.. or P..: the acceleration of the working moves, mm/s².
  virtual void DefaultAcceleration(double /*acceleration*/, std::uint64_t /*lineNumber*/) {}
};

// A sink that keeps nothing, for a replay whose counts are all that is wanted.
class TReplayCounter final : public TReplaySink {};

// The firmware and tool mode whose rule of burning the replay follows.
using TReplayOptions = TBurnRule;

// Where the program ended before its last line, and what that leaves.
struct TProgramEnd {
  std::uint64_t Line = 0;       // the line of M2, M30 or "%"
  std::string Code;             // "M2", "M30" or "%"
  TProgramEndAction Action = TProgramEndAction::None;
  std::uint64_t LinesAfter = 0; // lines with a command after it
};

struct TReplayCounts {
  std::uint64_t Lines = 0;
  std::uint64_t WorkedMoves = 0;
  std::uint64_t TravelMoves = 0;
  std::uint64_t Dwells = 0;
  std::uint64_t Synchronizations = 0;
  std::optional<TProgramEnd> End;  // the first end the firmware acts on
};

// What the end leaves unread or unworked, a line of text, or empty where
// nothing follows it: "Zeile 40: M2 beendet das Programm; ..."
std::string ProgramEndText(const TReplayCounts& counts);

// A program the replay refuses; the message names the line.
class EReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replays a program handed over in pieces of any size (a line may span
// pieces), as it is written or read. The private part is the replay's own.
class TReplayStream {
 public:
  explicit TReplayStream(TReplaySink& sink, const TReplayOptions& options = {});
  ~TReplayStream();
  TReplayStream(const TReplayStream&) = delete;
  TReplayStream& operator=(const TReplayStream&) = delete;

  void Feed(std::string_view bytes);
  // One whole line of a known form (line_follower.h), replayed as Feed
  // would replay it; the form is read at its first line only.
  void FeedForm(const TLineForm& form, std::string_view line, double x, double y);
  // Replays a last line that has no line end and returns the counts.
  TReplayCounts Finish();

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// Replays a whole program held in memory.
TReplayCounts ReplayGCode(std::string_view program, TReplaySink& sink, const TReplayOptions& options = {});

// Reads the file in pieces. Throws EInOutError when it cannot be opened or
// read, EReplayError for a line it refuses.
TReplayCounts ReplayGCodeFile(const std::string& path, TReplaySink& sink, const TReplayOptions& options = {});

}  // namespace leiterbahn

// Measuring a written G-code program: its lines and bytes, how far the tool
// moves switched on (the working path) and switched off (travel), and how
// long the moves take at their programmed feeds. The measure follows what the
// generator writes: G00 / G01 moves with X, Y, Z and F words (F in mm/min and
// modal, also for G00, whose returns the program gives their own feed),
// G4 dwells (P in milliseconds, S in seconds) and G28, which takes the
// machine back to its origin without being counted. Acceleration is ignored,
// so the time is a lower bound of what the machine needs. The machine starts
// at X0 Y0 Z0 with the tool off; a move made before any feed is known counts
// for its length only. Lines end where the firmware ends them: at LF, at CR
// alone and at CR LF once (io/line_ends.h).
//
// Which lines switch the tool is the job's to say (tool_switches.h); a
// matching line that also moves switches after its move.
//
//   TGCodeSummary s = MeasureGCodeFile("board.gcode", ToolSwitchesOf(job));
//   // s.Lines, s.Bytes, s.WorkMm, s.TravelMm, s.Seconds
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/line_ends.h"
#include "io/line_follower.h"
#include "job/tool_switches.h"

namespace leiterbahn {

struct TGCodeSummary {
  std::uint64_t Lines = 0;  // line ends (LF, CR, CR LF), plus a last line without one
  std::uint64_t Bytes = 0;
  double WorkMm = 0;        // path with the tool on
  double TravelMm = 0;      // path with the tool off
  double Seconds = 0;       // moves at their feed plus dwells, no acceleration
};

// Follows a program given in pieces of any size (a line may span pieces).
class TGCodeMeter {
 public:
  explicit TGCodeMeter(const TToolSwitches& switches);

  void Feed(std::string_view bytes);
  // One whole line of a known form (line_follower.h), measured as Feed
  // would measure it; the form is read at its first line only.
  void FeedForm(const TLineForm& form, std::string_view line, double x, double y);
  // Measures a last line that has no line end and returns the totals.
  TGCodeSummary Finish();

 private:
  struct TAxes {
    double X = 0, Y = 0, Z = 0;
  };
  enum class TMotion { None, Rapid, Linear };

  bool AtLineStart() const { return carry_.empty() && !lineEnds_.AwaitsLineFeed(); }

  // The words of one line that the measure uses.
  struct TLineWords {
    bool HasX = false, HasY = false, HasZ = false, HasF = false, HasP = false, HasS = false;
    double X = 0, Y = 0, Z = 0, F = 0, P = 0, S = 0;
    bool Rapid = false, Linear = false, Dwell = false, Home = false, HasM = false;
  };
  enum class TSwitch { None, On, Off };
  // A line without axis words, read once: a program repeats its few
  // commands (M5, M3 S255) millions of times.
  struct TReadLine {
    TLineWords Words;
    TSwitch Switch = TSwitch::None;
  };
  struct TKnownLine {
    std::string Code;
    TReadLine Read;
  };

  // A form's reading, taken from its first line.
  struct TFormReading {
    bool Known = false;
    bool Empty = false;  // the line commands nothing
    TReadLine Read;
  };

  static TLineWords ReadWords(std::string_view code);
  void MeasureLine(std::string_view line);
  void Act(const TReadLine& read);
  TReadLine Read(std::string_view code);
  void Move(const TAxes& target);
  bool Matches(const std::vector<std::string>& commands, std::string_view line) const;

  std::vector<std::string> on_;   // trimmed, comments cut, empty ones left out
  std::vector<std::string> off_;
  TLineEnds lineEnds_;            // LF, CR and CR LF, as the firmware ends lines
  std::string carry_;             // the start of a line whose end has not come yet
  TKnownLine known_[4];           // the last lines without axis words
  std::size_t nextKnown_ = 0;     // the entry the next such line replaces
  std::vector<TFormReading> forms_;  // by form id
  // A tool command with axis words might match a form's line for some
  // numbers and not for others: then every form line is matched anew.
  bool commandsMove_ = false;
  bool dwellInSeconds_ = false;  // G4's P in seconds (grbl, LinuxCNC), else in milliseconds
  TGCodeSummary summary_;
  TAxes position_;
  TMotion motion_ = TMotion::None;
  double feed_ = 0;               // mm/min; 0 until a feed is programmed
  bool toolOn_ = false;
};

TGCodeSummary MeasureGCodeText(std::string_view text, const TToolSwitches& switches);

// Reads the file in pieces, so a program of any size costs little memory.
// Throws EInOutError when the file cannot be opened or read.
TGCodeSummary MeasureGCodeFile(const std::string& path, const TToolSwitches& switches);

}  // namespace leiterbahn

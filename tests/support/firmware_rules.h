// What grbl 1.1, Marlin and LinuxCNC would reject in a program or run
// otherwise than meant, as a test reads a program line by line: words a
// firmware refuses, a G1 before any feed, a pause in the wrong unit, a
// missing program end, S-only lines and M3/M4/M5 between working moves
// (which stop grbl's planner), for LinuxCNC a laser on the spindle left on
// along G0, for Marlin a move before G28 and a Z in a laser program; and
// what a mill does wrong (MillFaults): a cut off the cut depth or with the
// spindle stopped, a travel below the safe height, no spin-up time.
//
//   EXPECT_EQ(GrblFaults(program, job), std::vector<std::string>{});
//   EXPECT_EQ(MillFaults(program, {-0.05, 1, true}), std::vector<std::string>{});
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "job/gcode_job.h"

namespace leiterbahn::testing_support {

struct TLine {
  std::string Code;  // without the comment, upper case
  int Number;
};

inline std::vector<TLine> CodeLines(const std::string& program) {
  std::vector<TLine> lines;
  std::istringstream in(program);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    line = line.substr(0, line.find(';'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    lines.push_back({line, number});
  }
  return lines;
}

// The lines that make the machine act: neither empty nor comments alone.
inline std::vector<TLine> ActingLines(const std::string& program) {
  std::vector<TLine> acting;
  for (const TLine& l : CodeLines(program))
    if (!l.Code.empty()) acting.push_back(l);
  return acting;
}

inline bool HasWord(const std::string& code, const std::string& word) {
  std::istringstream words(code);
  std::string w;
  while (words >> w)
    if (w == word) return true;
  return false;
}

inline bool HasLetter(const std::string& code, char letter) {
  std::istringstream words(code);
  std::string w;
  while (words >> w)
    if (w[0] == letter) return true;
  return false;
}

inline bool IsMotion(const std::string& code) { return HasLetter(code, 'X') || HasLetter(code, 'Y') || HasLetter(code, 'Z'); }
inline bool IsToolSwitch(const std::string& code) { return HasWord(code, "M3") || HasWord(code, "M4") || HasWord(code, "M5"); }
inline bool IsLinear(const std::string& code) { return HasWord(code, "G1") || HasWord(code, "G01"); }
inline bool IsRapid(const std::string& code) { return HasWord(code, "G0") || HasWord(code, "G00"); }

inline std::string Fault(const TLine& l, const std::string& what) { return std::to_string(l.Number) + ": " + what; }

inline void AddRejectedWords(const std::vector<TLine>& lines, std::initializer_list<const char*> words,
                      std::vector<std::string>& faults) {
  for (const TLine& l : lines)
    for (const char* word : words)
      if (HasWord(l.Code, word)) faults.push_back(Fault(l, word));
}

inline void AddLinearBeforeFeed(const std::vector<TLine>& lines, std::vector<std::string>& faults) {
  bool feedSet = false;
  for (const TLine& l : lines) {
    if (HasLetter(l.Code, 'F')) feedSet = true;
    if (IsLinear(l.Code) && !feedSet) faults.push_back(Fault(l, "G1 ohne Vorschub"));
  }
}

inline void AddPausesOtherThan(const std::vector<TLine>& lines, const std::vector<std::string>& pauses,
                               std::vector<std::string>& faults) {
  for (const TLine& l : lines)
    if (HasWord(l.Code, "G4") && std::find(pauses.begin(), pauses.end(), l.Code) == pauses.end())
      faults.push_back(Fault(l, l.Code));
}

// The pauses a program may hold: the outline's 5 seconds, and in Z mode the
// spindle's spin-up time ("Anlaufzeit:", 2 s unless the job says otherwise),
// each in the firmware's unit.
inline std::vector<std::string> AllowedPauses(const TGCodeJob& job, bool milliseconds) {
  std::vector<std::string> pauses{milliseconds ? "G4 P5000" : "G4 P5"};
  if (job.ToolMode != kToolModeZFeed) return pauses;
  std::string seconds = job.SpinUpText.empty() ? "2" : job.SpinUpText;
  for (char& c : seconds)
    if (c == ',') c = '.';
  const double value = std::stod(seconds);
  if (milliseconds) pauses.push_back("G4 P" + std::to_string(std::llround(value * 1000)));
  else pauses.push_back("G4 P" + seconds);
  return pauses;
}

inline void AddMissingProgramEnd(const std::vector<TLine>& lines, std::vector<std::string>& faults) {
  if (lines.empty() || (lines.back().Code != "M2" && lines.back().Code != "M30")) faults.push_back("kein M2 am Ende");
}

// What grbl 1.1 rejects (error:20, error:22, error:9 before $H with homing
// on) or runs otherwise than meant.
inline std::vector<std::string> GrblFaults(const std::string& program, const TGCodeJob& job) {
  std::vector<std::string> faults;
  const std::vector<TLine> lines = ActingLines(program);
  AddRejectedWords(lines, {"M17", "M18", "M201", "M204", "G28"}, faults);
  AddLinearBeforeFeed(lines, faults);
  AddPausesOtherThan(lines, AllowedPauses(job, false), faults);
  AddMissingProgramEnd(lines, faults);
  if (job.Homing && (lines.empty() || lines.front().Code != "$H")) faults.push_back("$H nicht die erste Zeile");
  int moves = 0, lastMove = 0, firstLaserOn = 0;
  for (const TLine& l : lines) {
    if (HasLetter(l.Code, 'S') && !IsMotion(l.Code) && !IsToolSwitch(l.Code))
      faults.push_back(Fault(l, "S ohne Bewegung"));
    if (job.ToolMode == kToolModeLaser && HasLetter(l.Code, 'Z')) faults.push_back(Fault(l, "Z ohne Z-Achse"));
    if (HasWord(l.Code, "M4") && firstLaserOn == 0) firstLaserOn = l.Number;
    if (IsMotion(l.Code)) ++moves;
    if (IsLinear(l.Code) && HasLetter(l.Code, 'S')) lastMove = l.Number;
  }
  // Between the laser's M4 and the last working move no M3/M4/M5 stops the planner.
  for (const TLine& l : lines)
    if (l.Number > firstLaserOn && l.Number < lastMove && IsToolSwitch(l.Code))
      faults.push_back(Fault(l, l.Code + " zwischen zwei Fahrbefehlen"));
  if (moves == 0) faults.push_back("keine Bewegung");
  return faults;
}

// Marlin: G28 homes before any motion (Marlin moves from wherever it stands
// until then), no Z in a laser program (a diode laser has no Z axis), a
// feed before the first G1, inline power once before the raster, no M3/M5
// stops in it.
inline std::vector<std::string> MarlinFaults(const std::string& program, const TGCodeJob& job) {
  std::vector<std::string> faults;
  const std::vector<TLine> lines = ActingLines(program);
  AddRejectedWords(lines, {"$H"}, faults);
  AddLinearBeforeFeed(lines, faults);
  bool homed = !job.Homing;
  for (const TLine& l : lines) {
    if (l.Code == "G28") homed = true;
    if (IsMotion(l.Code) && !HasLetter(l.Code, 'M') && !homed) faults.push_back(Fault(l, "Bewegung vor G28"));
    if (job.ToolMode == kToolModeLaser && HasLetter(l.Code, 'Z')) faults.push_back(Fault(l, "Z ohne Z-Achse"));
  }
  AddPausesOtherThan(lines, AllowedPauses(job, true), faults);
  AddMissingProgramEnd(lines, faults);
  int inlineOn = 0, lastMove = 0, homing = 0;
  for (const TLine& l : lines) {
    if (l.Code == "M3 I S0") inlineOn = l.Number;
    if (l.Code == "G28") homing = l.Number;
    if (IsLinear(l.Code) && HasLetter(l.Code, 'S')) lastMove = l.Number;
  }
  if (job.Homing && homing == 0) faults.push_back("kein G28");
  if (job.ToolMode == kToolModeLaser && inlineOn == 0) faults.push_back("kein M3 I");
  for (const TLine& l : lines)
    if (inlineOn > 0 && l.Number > inlineOn && l.Number < lastMove && IsToolSwitch(l.Code))
      faults.push_back(Fault(l, l.Code + " zwischen zwei Fahrbefehlen"));
  return faults;
}

// What LinuxCNC's interpreter rejects (unknown M codes, M codes above 199,
// "$", G1 before a feed, a missing program end) or runs otherwise than meant
// with a laser on the spindle: G28 goes to a stored position, an S on a move
// does not switch with it, and a spindle left on burns along G0.
inline std::vector<std::string> LinuxCncFaults(const std::string& program, const TGCodeJob& job) {
  std::vector<std::string> faults;
  const std::vector<TLine> lines = ActingLines(program);
  AddRejectedWords(lines, {"M17", "M18", "M201", "M204", "$H", "G28"}, faults);
  AddLinearBeforeFeed(lines, faults);
  AddPausesOtherThan(lines, AllowedPauses(job, false), faults);
  AddMissingProgramEnd(lines, faults);
  bool spindleOn = false;
  for (const TLine& l : lines) {
    if (l.Code.starts_with("$")) faults.push_back(Fault(l, l.Code));
    if (HasWord(l.Code, "M3")) spindleOn = true;
    if (HasWord(l.Code, "M5")) spindleOn = false;
    if (IsMotion(l.Code) && HasLetter(l.Code, 'S')) faults.push_back(Fault(l, "S auf einem Fahrbefehl"));
    if (job.ToolMode == kToolModeLaser && spindleOn && IsRapid(l.Code)) faults.push_back(Fault(l, "G0 mit Laser an"));
    if (job.ToolMode == kToolModeLaser && HasWord(l.Code, "M3") && !HasLetter(l.Code, 'S'))
      faults.push_back(Fault(l, "M3 ohne Leistung"));
  }
  return faults;
}

// ---- A mill -------------------------------------------------------------------

// The heights a mill's program is held to: Z0 the copper's surface, Z+ up.
struct TMillHeights {
  double CutDepth = -0.05;
  double SafeHeight = 1;
  bool SpinUp = true;  // a G4 between the spindle's M3 and the first cut
};

inline std::optional<double> WordValue(const std::string& code, char letter) {
  std::istringstream words(code);
  std::string w;
  while (words >> w)
    if (w[0] == letter) return std::stod(w.substr(1));
  return std::nullopt;
}

// What a mill does wrong, as LinuxCNC's canonical output shows it: a move
// in X or Y is either a cut (G1 at the cut depth, the spindle on and up to
// speed) or a travel at the safe height or above; the tool goes below the
// surface only by G1 with the spindle on, to the cut depth; the spindle
// stops only above the surface, and is stopped, with the tool at the safe
// height, at the end. A program without a cut is a fault too.
inline std::vector<std::string> MillFaults(const std::string& program, const TMillHeights& heights) {
  constexpr double kSame = 1e-9;
  std::vector<std::string> faults;
  std::optional<double> z;
  bool spindleOn = false, upToSpeed = false, rapid = false;
  int cuts = 0;
  for (const TLine& l : ActingLines(program)) {
    if (IsRapid(l.Code)) rapid = true;
    if (IsLinear(l.Code)) rapid = false;
    if (HasWord(l.Code, "M3")) spindleOn = true, upToSpeed = !heights.SpinUp;
    if (HasWord(l.Code, "G4") && spindleOn) upToSpeed = true;
    if (HasWord(l.Code, "M5")) {
      if (z && *z < 0) faults.push_back(Fault(l, "Spindel aus im Kupfer"));
      spindleOn = upToSpeed = false;
    }
    if (const std::optional<double> to = WordValue(l.Code, 'Z')) {
      if (*to < 0 && rapid) faults.push_back(Fault(l, "Eintauchen im Eilgang"));
      if (*to < 0 && !upToSpeed) faults.push_back(Fault(l, "Eintauchen ohne laufende Spindel"));
      if (*to < 0 && std::abs(*to - heights.CutDepth) > kSame) faults.push_back(Fault(l, "Schnitt neben der Frästiefe"));
      z = to;
    }
    if (HasLetter(l.Code, 'M') || (!HasLetter(l.Code, 'X') && !HasLetter(l.Code, 'Y'))) continue;  // M201 X500
    if (!z) {
      faults.push_back(Fault(l, "X/Y vor der Sicherheitshöhe"));
    } else if (*z >= heights.SafeHeight - kSame) {
      continue;  // a travel
    } else if (std::abs(*z - heights.CutDepth) > kSame) {
      faults.push_back(Fault(l, "X/Y unter der Sicherheitshöhe, nicht in der Frästiefe"));
    } else {
      ++cuts;
      if (rapid) faults.push_back(Fault(l, "Eilgang im Kupfer"));
      if (!upToSpeed) faults.push_back(Fault(l, "Schnitt ohne laufende Spindel"));
    }
  }
  if (cuts == 0) faults.push_back("kein Schnitt");
  if (spindleOn) faults.push_back("Spindel am Ende an");
  if (!z || *z < heights.SafeHeight - kSame) faults.push_back("am Ende nicht in der Sicherheitshöhe");
  return faults;
}

}  // namespace leiterbahn::testing_support

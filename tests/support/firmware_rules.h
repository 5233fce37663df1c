// What grbl 1.1 and Marlin would reject in a program or run otherwise than
// meant, as a test reads a program line by line: words grbl refuses
// (error:20), a G1 before any feed (error:22), S-only lines and M3/M4/M5
// between working moves, which stop the planner.
//
//   EXPECT_EQ(GrblFaults(program), std::vector<std::string>{});
#pragma once

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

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

// What grbl 1.1 rejects (error:20, error:22) or runs otherwise than meant.
inline std::vector<std::string> GrblFaults(const std::string& program) {
  std::vector<std::string> faults;
  bool feedSet = false;
  int moves = 0, lastMove = 0, firstLaserOn = 0;
  const std::vector<TLine> lines = CodeLines(program);
  for (const TLine& l : lines) {
    for (const char* word : {"M17", "M18", "M201", "M204", "G28"})
      if (HasWord(l.Code, word)) faults.push_back(std::to_string(l.Number) + ": " + word);
    if (HasLetter(l.Code, 'F')) feedSet = true;
    if ((HasWord(l.Code, "G1") || HasWord(l.Code, "G01")) && !feedSet)
      faults.push_back(std::to_string(l.Number) + ": G1 ohne Vorschub");
    if (HasLetter(l.Code, 'S') && !IsMotion(l.Code) && !IsToolSwitch(l.Code))
      faults.push_back(std::to_string(l.Number) + ": S ohne Bewegung");
    if (HasWord(l.Code, "G4") && l.Code != "G4 P5") faults.push_back(std::to_string(l.Number) + ": " + l.Code);
    if (HasWord(l.Code, "M4") && firstLaserOn == 0) firstLaserOn = l.Number;
    if (IsMotion(l.Code)) ++moves;
    if ((HasWord(l.Code, "G01") || HasWord(l.Code, "G1")) && HasLetter(l.Code, 'S')) lastMove = l.Number;
  }
  // Between the laser's M4 and the last working move no M3/M4/M5 stops the planner.
  for (const TLine& l : lines)
    if (l.Number > firstLaserOn && l.Number < lastMove && IsToolSwitch(l.Code))
      faults.push_back(std::to_string(l.Number) + ": " + l.Code + " zwischen zwei Fahrbefehlen");
  if (moves == 0) faults.push_back("keine Bewegung");
  return faults;
}

// Marlin: inline power once before the raster; no M3/M5 stops in it.
inline std::vector<std::string> MarlinFaults(const std::string& program) {
  std::vector<std::string> faults;
  const std::vector<TLine> lines = CodeLines(program);
  int inlineOn = 0, lastMove = 0;
  for (const TLine& l : lines) {
    if (l.Code == "M3 I S0") inlineOn = l.Number;
    if (HasWord(l.Code, "G01") && HasLetter(l.Code, 'S')) lastMove = l.Number;
    if (HasWord(l.Code, "G4") && l.Code != "G4 P5000") faults.push_back(std::to_string(l.Number) + ": " + l.Code);
  }
  if (inlineOn == 0) faults.push_back("kein M3 I");
  for (const TLine& l : lines)
    if (l.Number > inlineOn && l.Number < lastMove && IsToolSwitch(l.Code))
      faults.push_back(std::to_string(l.Number) + ": " + l.Code + " zwischen zwei Fahrbefehlen");
  return faults;
}

}  // namespace leiterbahn::testing_support

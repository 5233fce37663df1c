#include "machine/gcode_line_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "io/number_text.h"
#include "machine/gcode_replay.h"

namespace leiterbahn {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsLetter(char c) { return Upper(c) >= 'A' && Upper(c) <= 'Z'; }

// Reads "[+-]digits[.digits]" from text at position; at least one digit.
// Returns false when no such number stands there. Exponents are not G-code:
// in "X10E5" the E is a word of its own (Marlin's extruder).
bool ReadNumber(std::string_view text, std::size_t& position, double& value) {
  std::size_t p = position;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  double magnitude = 0;
  std::size_t length = ReadShortDecimal(text.substr(p), magnitude);
  if (length == 0) {  // no digit, or more than 15
    const bool startsNumber = p < text.size() && ((text[p] >= '0' && text[p] <= '9') || text[p] == '.');
    if (!startsNumber) return false;  // from_chars would take a second sign, "inf" or "nan"
    const char* first = text.data() + p;
    const auto result = std::from_chars(first, text.data() + text.size(), magnitude, std::chars_format::fixed);
    if (result.ec != std::errc()) return false;  // no number, or out of range
    length = static_cast<std::size_t>(result.ptr - first);
  }
  value = negative ? -magnitude : magnitude;
  position = p + length;
  return true;
}

[[noreturn]] void RefuseByte(unsigned char code, std::uint64_t lineNumber) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", code);
  RefuseLine(lineNumber, std::string("Steuer- oder Sonderzeichen ") + hex + ", keine G-Code-Textdatei");
}

// The modal groups of the codes the replay knows (grbl's, NIST RS274/NGC's):
// a line may hold one code of each. Ungrouped codes may stand together.
enum class TCodeGroup {
  Motion, NonModal, Plane, Distance, ArcDistance, FeedMode, Units, CutterRadius, ToolLength, CoordinateSystem,
  PathControl, Spindle, ProgramStop, Count
};

constexpr std::array<const char*, static_cast<std::size_t>(TCodeGroup::Count)> kGroupNames = {
    "Bewegungsart", "Einzelbefehle G4 und G28", "Ebene", "Maßangabe", "Maßangabe der Bögen", "Vorschubart",
    "Maßeinheit", "Radiuskorrektur", "Längenkorrektur", "Koordinatensystem", "Bahnmodus", "Werkzeug ein/aus",
    "Programmhalt",
};

// A word as written: its letter and the text of its number.
struct TCodeWord {
  char Letter = 0;
  std::string_view Number;
  std::string Text() const { return std::string(1, Letter) + std::string(Number); }
};

// The code in tenths ("G91.1" is 911), or -1 for a code with more than one
// decimal ("G0.04"), a negative one and one beyond any firmware's codes
// ("G4294967297"), which match no code. A whole code,
// as nearly every line has, is multiplied exactly.
int TenthsOf(double code) {
  constexpr double kBeyondCodes = 10000;
  if (!(code >= 0 && code < kBeyondCodes)) return -1;
  if (code == static_cast<double>(static_cast<int>(code))) return static_cast<int>(code) * 10;
  const double tenths = std::nearbyint(code * 10);
  if (std::fabs(code * 10 - tenths) > 1e-6) return -1;
  return static_cast<int>(tenths);
}

class TLineParser {
 public:
  TLineParser(std::string_view line, std::uint64_t lineNumber) : line_(line), lineNumber_(lineNumber) {}

  TLineWords Parse() {
    if (ParseGeneratorForm()) return words_;
    if (IsHomingCycle()) {
      words_.Home = true;
      return words_;
    }
    if (IsSetting()) return words_;
    if (IsPercentLine()) {
      words_.Percent = true;
      return words_;
    }
    RefuseControlCharacters(line_, lineNumber_);
    while (SkipBlanksAndComments()) ReadWord();
    return words_;
  }

 private:
  static constexpr std::size_t kMostPlainWords = 8;

  struct TPlainWord {
    TCodeWord Word;
    double Value = 0;
  };

  // The lines the generator writes ("G01 X10.04 F1200", "M3 S255", "M5"):
  // capital letters, each followed at once by its number, one blank between
  // words. Such a line holds no "$", comment or control character, so none
  // of the general checks can fire, and its words are read by the same
  // ReadNumber and used by the same Use, in the same order: the result is
  // the general parse's, without its passes over the line. Any other line
  // returns false before a word is used.
  bool ParseGeneratorForm() {
    const std::string_view text = line_;
    if (text.empty()) return false;
    TPlainWord found[kMostPlainWords];
    std::size_t count = 0;
    std::size_t p = 0;
    for (;;) {
      if (count == kMostPlainWords || text[p] < 'A' || text[p] > 'Z') return false;
      TPlainWord& plain = found[count++];
      plain.Word.Letter = text[p++];
      const std::size_t number = p;
      if (!ReadNumber(text, p, plain.Value)) return false;
      plain.Word.Number = text.substr(number, p - number);
      if (p == text.size()) break;
      if (text[p] != ' ' || p + 1 == text.size()) return false;
      ++p;
    }
    for (std::size_t i = 0; i < count; ++i)
      if (!IsInlinePowerFlag(found[i].Word.Letter)) Use(found[i].Word, found[i].Value);
    return true;
  }

  // grbl's "$H"; its other "$" lines are settings and move nothing.
  bool IsHomingCycle() const {
    std::size_t p = 0;
    while (p < line_.size() && IsBlank(line_[p])) ++p;
    if (p + 1 >= line_.size() || line_[p] != '$' || Upper(line_[p + 1]) != 'H') return false;
    for (p += 2; p < line_.size(); ++p)
      if (!IsBlank(line_[p])) return false;
    return true;
  }

  // "%" alone, blanks around it allowed: RS274/NGC's mark of a program's start and end.
  bool IsPercentLine() const {
    bool percent = false;
    for (const char c : line_) {
      if (c == '%' && !percent) percent = true;
      else if (!IsBlank(c)) return false;
    }
    return percent;
  }

  bool IsSetting() const {
    std::size_t p = 0;
    while (p < line_.size() && IsBlank(line_[p])) ++p;
    return p < line_.size() && line_[p] == '$';
  }

  // False at the end of the line's words.
  bool SkipBlanksAndComments() {
    while (position_ < line_.size()) {
      const char c = line_[position_];
      if (IsBlank(c) || c == '%') {
        ++position_;
      } else if (c == ';') {
        position_ = line_.size();
      } else if (c == '(') {
        const std::size_t close = line_.find(')', position_);
        position_ = close == std::string_view::npos ? line_.size() : close + 1;
      } else {
        return true;
      }
    }
    return false;
  }

  void ReadWord() {
    const char c = line_[position_];
    if (!IsLetter(c)) RefuseCharacter(c, lineNumber_);
    TCodeWord word;
    word.Letter = Upper(c);
    ++position_;
    while (position_ < line_.size() && IsBlank(line_[position_])) ++position_;
    double value = 0;
    const std::size_t number = position_;
    const bool hasNumber = ReadNumber(line_, position_, value);
    if (IsInlinePowerFlag(word.Letter)) return;
    if (!hasNumber) RefuseMissingNumber(word.Letter);
    word.Number = line_.substr(number, position_ - number);
    Use(word, value);
  }

  // Marlin's "M3 I" and "M4 I" (with or without a number) switch to inline
  // power: the S of each move. Elsewhere I is an arc word.
  bool IsInlinePowerFlag(char letter) const {
    return letter == 'I' && (words_.Spindle == TSpindle::Clockwise || words_.Spindle == TSpindle::CounterClockwise);
  }

  [[noreturn]] static void RefuseCharacter(char c, std::uint64_t lineNumber) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code >= 127) RefuseByte(code, lineNumber);
    RefuseLine(lineNumber, std::string("unerwartetes Zeichen \"") + c + "\"");
  }

  [[noreturn]] void RefuseMissingNumber(char letter) const {
    RefuseLine(lineNumber_, std::string("nach ") + letter + " fehlt eine Zahl");
  }

  void Use(const TCodeWord& word, double value) {
    const char letter = word.Letter;
    switch (letter) {
      case 'G': UseG(word, value); break;
      case 'M': UseM(word, value); break;
      case 'X': words_.X = value; break;
      case 'Y': words_.Y = value; break;
      case 'Z': words_.Z = value; break;
      case 'F': words_.F = value; break;
      case 'S': words_.S = value; break;
      case 'P': words_.P = value; break;
      case 'A': case 'B': case 'C': case 'U': case 'V': case 'W':
        RefuseLine(lineNumber_, std::string("die Achse ") + letter + " wird nicht unterstützt");
      case 'I': case 'J': case 'K': case 'R':
        RefuseLine(lineNumber_, std::string(1, letter) + " (Kreisbogen) wird nicht unterstützt");
      default: break;  // N line numbers, T tools, E extruder and the like move no X, Y or Z
    }
  }

  void UseG(const TCodeWord& word, double code) {
    const int tenths = TenthsOf(code);
    switch (tenths) {
      case 0: InGroup(TCodeGroup::Motion, word); words_.Motion = TMotion::Rapid; return;
      case 10: InGroup(TCodeGroup::Motion, word); words_.Motion = TMotion::Linear; return;
      case 40: InGroup(TCodeGroup::NonModal, word); words_.Dwell = true; return;
      case 280: InGroup(TCodeGroup::NonModal, word); words_.Home = true; return;
      // Modes this replay is always in, and modes that change nothing it draws.
      case 170: InGroup(TCodeGroup::Plane, word); return;
      case 210: InGroup(TCodeGroup::Units, word); return;
      case 400: InGroup(TCodeGroup::CutterRadius, word); return;
      case 490: InGroup(TCodeGroup::ToolLength, word); return;
      case 540: InGroup(TCodeGroup::CoordinateSystem, word); return;
      case 610: case 640: InGroup(TCodeGroup::PathControl, word); return;
      case 800: InGroup(TCodeGroup::Motion, word); return;
      case 900: InGroup(TCodeGroup::Distance, word); return;
      case 901: case 911: InGroup(TCodeGroup::ArcDistance, word); return;
      case 940: InGroup(TCodeGroup::FeedMode, word); return;
      case 200: RefuseLine(lineNumber_, "G20 (Zoll) wird nicht unterstützt");
      case 910: RefuseLine(lineNumber_, "G91 wird nicht unterstützt");
      case 20: case 30: RefuseLine(lineNumber_, "G" + std::to_string(tenths / 10) + " (Kreisbogen) wird nicht unterstützt");
      default: RefuseLine(lineNumber_, word.Text() + " wird nicht unterstützt");
    }
  }

  void UseM(const TCodeWord& word, double code) {
    const int tenths = TenthsOf(code);
    switch (tenths) {
      case 30: InGroup(TCodeGroup::Spindle, word); words_.Spindle = TSpindle::Clockwise; return;
      case 40: InGroup(TCodeGroup::Spindle, word); words_.Spindle = TSpindle::CounterClockwise; return;
      case 50: InGroup(TCodeGroup::Spindle, word); words_.Spindle = TSpindle::Off; return;
      case 2010: words_.MaxAcceleration = true; return;
      case 2040: words_.DefaultAcceleration = true; return;
      // Program stop and end: what follows is the firmware's (burn_rule.h).
      case 0: case 10: case 20: case 300:
        InGroup(TCodeGroup::ProgramStop, word);
        words_.Stop = tenths <= 10 ? TProgramStop::Pause : TProgramStop::End;
        words_.StopCode = tenths / 10;
        return;
      // Coolant or air assist, steppers on and off, fans: nothing that draws.
      case 70: case 80: case 90: case 170: case 180: case 840: case 1060: case 1070: return;
      default: RefuseLine(lineNumber_, word.Text() + " wird nicht unterstützt");
    }
  }

  void InGroup(TCodeGroup group, const TCodeWord& word) {
    const auto index = static_cast<std::size_t>(group);
    const unsigned bit = 1u << index;
    if ((groupsUsed_ & bit) != 0)
      RefuseLine(lineNumber_, groupCodes_[index].Text() + " und " + word.Text() +
                                  " in einer Zeile, zwei Befehle derselben Gruppe (" + kGroupNames[index] + ")");
    groupsUsed_ |= bit;
    groupCodes_[index] = word;
  }

  std::string_view line_;
  std::uint64_t lineNumber_;
  std::size_t position_ = 0;
  TLineWords words_;
  unsigned groupsUsed_ = 0;  // a bit per TCodeGroup
  std::array<TCodeWord, static_cast<std::size_t>(TCodeGroup::Count)> groupCodes_;  // the first code of each used group
};

}  // namespace

[[noreturn]] void RefuseLine(std::uint64_t lineNumber, const std::string& what) {
  throw EReplayError("Zeile " + std::to_string(lineNumber) + ": " + what);
}

void RefuseControlCharacters(std::string_view line, std::uint64_t lineNumber) {
  for (const char c : line) {
    const auto code = static_cast<unsigned char>(c);
    if ((code < 32 && !IsBlank(c)) || code == 127) RefuseByte(code, lineNumber);
  }
}

TLineWords ReadGCodeLine(std::string_view line, std::uint64_t lineNumber) {
  return TLineParser(line, lineNumber).Parse();
}

}  // namespace leiterbahn

#include "machine/gcode_replay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "io/number_text.h"
#include "io/text_file.h"

namespace leiterbahn {

namespace {

// A line longer than this is no G-code line; grbl takes 80 characters, Marlin 96.
constexpr std::size_t kMaxLineLength = 1 << 20;

enum class TMotion { None, Rapid, Linear };
enum class TSpindle { Off, Clockwise, CounterClockwise };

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
  bool HasAxis() const { return X || Y || Z; }
};

std::string LineText(std::uint64_t lineNumber) { return "Zeile " + std::to_string(lineNumber) + ": "; }

[[noreturn]] void Refuse(std::uint64_t lineNumber, const std::string& what) {
  throw EReplayError(LineText(lineNumber) + what);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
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

class TLineParser {
 public:
  TLineParser(std::string_view line, std::uint64_t lineNumber) : line_(line), lineNumber_(lineNumber) {}

  // A binary file shows itself by bytes that no text line holds.
  void RefuseControlCharacters() const {
    for (const char c : line_) {
      const auto code = static_cast<unsigned char>(c);
      if ((code < 32 && !IsBlank(c)) || code == 127) RefuseCharacter(c);
    }
  }

  TLineWords Parse() {
    if (ParseGeneratorForm()) return words_;
    if (IsHomingCycle()) {
      words_.Home = true;
      return words_;
    }
    if (IsSetting()) return words_;
    RefuseControlCharacters();
    while (SkipBlanksAndComments()) ReadWord();
    return words_;
  }

 private:
  static constexpr std::size_t kMostPlainWords = 8;

  struct TPlainWord {
    char Letter = 0;
    double Value = 0;
  };

  // The lines the generator writes ("G01 X10.04 F1200", "M3 S255", "M5"):
  // capital letters, each followed at once by its number, one blank between
  // words, at most a CR at the end. Such a line holds no "$", comment or
  // control character, so none of the general checks can fire, and its words
  // are read by the same ReadNumber and used by the same Use, in the same
  // order: the result is the general parse's, without its passes over the
  // line. Any other line returns false before a word is used.
  bool ParseGeneratorForm() {
    std::string_view text = line_;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty()) return false;
    TPlainWord found[kMostPlainWords];
    std::size_t count = 0;
    std::size_t p = 0;
    for (;;) {
      if (count == kMostPlainWords || text[p] < 'A' || text[p] > 'Z') return false;
      TPlainWord& word = found[count++];
      word.Letter = text[p++];
      if (!ReadNumber(text, p, word.Value)) return false;
      if (p == text.size()) break;
      if (text[p] != ' ' || p + 1 == text.size()) return false;
      ++p;
    }
    for (std::size_t i = 0; i < count; ++i)
      if (!IsInlinePowerFlag(found[i].Letter)) Use(found[i].Letter, found[i].Value);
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
    if (!IsLetter(c)) RefuseCharacter(c);
    const char letter = Upper(c);
    ++position_;
    while (position_ < line_.size() && IsBlank(line_[position_])) ++position_;
    double value = 0;
    const bool number = ReadNumber(line_, position_, value);
    if (IsInlinePowerFlag(letter)) return;
    if (!number) RefuseMissingNumber(letter);
    Use(letter, value);
  }

  // Marlin's "M3 I" and "M4 I" (with or without a number) switch to inline
  // power: the S of each move. Elsewhere I is an arc word.
  bool IsInlinePowerFlag(char letter) const {
    return letter == 'I' && (words_.Spindle == TSpindle::Clockwise || words_.Spindle == TSpindle::CounterClockwise);
  }

  [[noreturn]] void RefuseCharacter(char c) const {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", code);
      Refuse(lineNumber_, std::string("Steuer- oder Sonderzeichen ") + hex + ", keine G-Code-Textdatei");
    }
    Refuse(lineNumber_, std::string("unerwartetes Zeichen \"") + c + "\"");
  }

  [[noreturn]] void RefuseMissingNumber(char letter) const {
    Refuse(lineNumber_, std::string("nach ") + letter + " fehlt eine Zahl");
  }

  void Use(char letter, double value) {
    switch (letter) {
      case 'G': UseG(value); break;
      case 'M': UseM(value); break;
      case 'X': words_.X = value; break;
      case 'Y': words_.Y = value; break;
      case 'Z': words_.Z = value; break;
      case 'F': words_.F = value; break;
      case 'S': words_.S = value; break;
      case 'P': words_.P = value; break;
      case 'A': case 'B': case 'C': case 'U': case 'V': case 'W':
        Refuse(lineNumber_, std::string("die Achse ") + letter + " wird nicht unterstützt");
      case 'I': case 'J': case 'K': case 'R':
        Refuse(lineNumber_, std::string(1, letter) + " (Kreisbogen) wird nicht unterstützt");
      default: break;  // N line numbers, T tools, E extruder and the like move no X, Y or Z
    }
  }

  // The code in tenths ("G91.1" is 911). A whole code, as nearly every line
  // has, is multiplied exactly, without the call to lround.
  static int TenthsOf(double code) {
    if (code >= 0 && code <= 1000 && code == static_cast<double>(static_cast<int>(code)))
      return static_cast<int>(code) * 10;
    return static_cast<int>(std::lround(code * 10));
  }

  void UseG(double code) {
    const int tenths = TenthsOf(code);
    switch (tenths) {
      case 0: words_.Motion = TMotion::Rapid; return;
      case 10: words_.Motion = TMotion::Linear; return;
      case 40: words_.Dwell = true; return;
      case 280: words_.Home = true; return;
      // Modes this replay is always in, and modes that change nothing it draws.
      case 170: case 210: case 400: case 490: case 540: case 610: case 640: case 800: case 900:
      case 901: case 911: case 940:
        return;
      case 200: Refuse(lineNumber_, "G20 (Zoll) wird nicht unterstützt");
      case 910: Refuse(lineNumber_, "G91 wird nicht unterstützt");
      case 20: case 30: Refuse(lineNumber_, "G" + std::to_string(tenths / 10) + " (Kreisbogen) wird nicht unterstützt");
      default: Refuse(lineNumber_, "G" + CodeText(code) + " wird nicht unterstützt");
    }
  }

  void UseM(double code) {
    const int tenths = TenthsOf(code);
    switch (tenths) {
      case 30: words_.Spindle = TSpindle::Clockwise; return;
      case 40: words_.Spindle = TSpindle::CounterClockwise; return;
      case 50: words_.Spindle = TSpindle::Off; return;
      case 2010: words_.MaxAcceleration = true; return;
      case 2040: words_.DefaultAcceleration = true; return;
      default: return;  // steppers, coolant, fans, program end: nothing that draws
    }
  }

  static std::string CodeText(double code) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", code);
    return text;
  }

  std::string_view line_;
  std::uint64_t lineNumber_;
  std::size_t position_ = 0;
  TLineWords words_;
};

bool SameHeight(double z, double height) { return std::fabs(z - height) < 1e-9; }

}  // namespace

struct TReplayStream::TState {
  TState(TReplaySink& s, const TReplayOptions& o) : sink(s), options(o) {}

  void ReplayLine(std::string_view line) { Apply(ReadLine(line)); }

  TLineWords ReadLine(std::string_view line) {
    ++counts.Lines;
    if (line.size() > kMaxLineLength) {
      TLineParser(line, counts.Lines).RefuseControlCharacters();
      RefuseLongLine();
    }
    return TLineParser(line, counts.Lines).Parse();
  }

  void ReplayFormLine(const TLineForm& form, std::string_view line, double x, double y) {
    if (!carry.empty()) {  // not at a line's start: replayed as bytes
      Feed(line);
      return;
    }
    if (form.Id >= forms.size()) forms.resize(form.Id + 1);
    std::optional<TLineWords>& known = forms[form.Id];
    if (!known) {
      if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
      known = ReadLine(line);
      Apply(*known);
      return;
    }
    ++counts.Lines;
    if (!form.Shape.VariableX && !form.Shape.VariableY) {
      Apply(*known);
      return;
    }
    // The words take this line's numbers in place: every line of the form
    // sets them anew.
    if (form.Shape.VariableX) known->X = x;
    if (form.Shape.VariableY) known->Y = y;
    Apply(*known);
  }

  [[noreturn]] void RefuseLongLine() const {
    Refuse(counts.Lines, "länger als " + std::to_string(kMaxLineLength) + " Zeichen, keine G-Code-Zeile");
  }

  void Apply(const TLineWords& words) {
    const std::uint64_t line = counts.Lines;
    // Marlin's acceleration lines: their X, Y, S and P are accelerations.
    if (words.MaxAcceleration) {
      sink.MaxAcceleration(words.X, words.Y, line);
      return;
    }
    if (words.DefaultAcceleration) {
      if (words.S) sink.DefaultAcceleration(*words.S, line);
      else if (words.P) sink.DefaultAcceleration(*words.P, line);
      return;
    }
    if (words.F) feed = *words.F;
    bool synchronize = false;
    if (words.S) {
      power = *words.S;
      powerSet = true;
      if (!words.HasAxis()) synchronize = true;
    }
    if (words.Spindle && *words.Spindle != spindle) {
      spindle = *words.Spindle;
      synchronize = true;
    }
    if (synchronize) {
      sink.Synchronize(line);
      ++counts.Synchronizations;
    }
    if (words.Dwell) {
      if (!words.P) Refuse(line, "G4 ohne P wird nicht unterstützt");
      sink.Dwell(*words.P, line);
      ++counts.Dwells;
    }
    if (words.Home) {
      // G28 with axis words moves through a point first (grbl) or homes only
      // those axes (Marlin); neither ends at 0, 0, 0.
      if (words.HasAxis()) Refuse(line, "G28 mit Achsenwörtern wird nicht unterstützt");
      position = {};
      sink.Home(line);
      return;
    }
    if (words.Motion) motion = *words.Motion;
    if (!words.HasAxis() || words.Dwell) return;
    if (motion == TMotion::None) Refuse(line, "Achsenwort ohne G0 oder G1 davor");
    MoveTo(words, line);
  }

  void MoveTo(const TLineWords& words, std::uint64_t line) {
    TReplayMove move;
    move.From = position;
    move.To = position;
    if (words.X) move.To.X = *words.X;
    if (words.Y) move.To.Y = *words.Y;
    if (words.Z) move.To.Z = *words.Z;
    move.Rapid = motion == TMotion::Rapid;
    move.Feed = feed;
    move.Power = power;
    move.Working = Works(move);
    move.LineNumber = line;
    position = move.To;
    if (move.Working) ++counts.WorkedMoves;
    else ++counts.TravelMoves;
    sink.Move(move);
  }

  // A laser works on G1 while switched on with power (grbl's laser mode
  // never fires on G0); a Z tool works wherever it stands in the copper.
  bool Works(const TReplayMove& move) const {
    if (options.ZWorkHeight && SameHeight(move.From.Z, *options.ZWorkHeight) &&
        SameHeight(move.To.Z, *options.ZWorkHeight))
      return true;
    const bool laserOn = spindle != TSpindle::Off && (!powerSet || power > 0);
    return laserOn && !move.Rapid;
  }

  void Feed(std::string_view bytes) {
    if (!carry.empty()) {
      const std::size_t end = bytes.find('\n');
      if (end == std::string_view::npos) {
        Carry(bytes);
        return;
      }
      Carry(bytes.substr(0, end));
      ReplayLine(carry);
      carry.clear();
      bytes.remove_prefix(end + 1);
    }
    for (;;) {
      const std::size_t end = bytes.find('\n');
      if (end == std::string_view::npos) break;
      ReplayLine(bytes.substr(0, end));
      bytes.remove_prefix(end + 1);
    }
    Carry(bytes);
  }

  // The start of a line whose end has not come yet. A line too long is
  // refused, as a binary file when it holds bytes no text holds.
  void Carry(std::string_view bytes) {
    if (carry.size() + bytes.size() > kMaxLineLength + 1) {
      ++counts.Lines;
      carry.append(bytes.substr(0, kMaxLineLength + 1 - std::min(carry.size(), kMaxLineLength + 1)));
      TLineParser(carry, counts.Lines).RefuseControlCharacters();
      RefuseLongLine();
    }
    carry.append(bytes);
  }

  TReplayCounts Finish() {
    if (!carry.empty()) {
      ReplayLine(carry);
      carry.clear();
    }
    return counts;
  }

  TReplaySink& sink;
  const TReplayOptions options;
  std::string carry;
  std::vector<std::optional<TLineWords>> forms;  // by form id, read from the form's first line
  TReplayCounts counts;
  TReplayPosition position;
  TMotion motion = TMotion::None;
  TSpindle spindle = TSpindle::Off;
  double feed = 0;
  double power = 0;
  bool powerSet = false;
};

TReplayStream::TReplayStream(TReplaySink& sink, const TReplayOptions& options)
    : state_(std::make_unique<TState>(sink, options)) {}

TReplayStream::~TReplayStream() = default;

void TReplayStream::Feed(std::string_view bytes) { state_->Feed(bytes); }

void TReplayStream::FeedForm(const TLineForm& form, std::string_view line, double x, double y) {
  state_->ReplayFormLine(form, line, x, y);
}

TReplayCounts TReplayStream::Finish() { return state_->Finish(); }

TReplayStream::TModalState TReplayStream::Modal() const {
  const TState& s = *state_;
  return {s.position, static_cast<int>(s.motion), static_cast<int>(s.spindle), s.feed, s.power, s.powerSet};
}

void TReplayStream::SetModal(const TModalState& modal) {
  TState& s = *state_;
  s.position = modal.Position;
  s.motion = static_cast<TMotion>(modal.Motion);
  s.spindle = static_cast<TSpindle>(modal.Spindle);
  s.feed = modal.Feed;
  s.power = modal.Power;
  s.powerSet = modal.PowerSet;
}

const TReplayPosition& TReplayStream::Position() const { return state_->position; }

bool TReplayStream::AtLineStart() const { return state_->carry.empty(); }

const TReplayCounts& TReplayStream::Counts() const { return state_->counts; }

void TReplayStream::AddCounts(const TReplayCounts& more) {
  TReplayCounts& counts = state_->counts;
  counts.Lines += more.Lines;
  counts.WorkedMoves += more.WorkedMoves;
  counts.TravelMoves += more.TravelMoves;
  counts.Dwells += more.Dwells;
  counts.Synchronizations += more.Synchronizations;
}

TReplayCounts ReplayGCode(std::string_view program, TReplaySink& sink, const TReplayOptions& options) {
  TReplayStream stream(sink, options);
  stream.Feed(program);
  return stream.Finish();
}

TReplayCounts ReplayGCodeFile(const std::string& path, TReplaySink& sink, const TReplayOptions& options) {
  TReplayStream stream(sink, options);
  ReadFileInPieces(path, [&stream](std::string_view piece) { stream.Feed(piece); });
  return stream.Finish();
}

}  // namespace leiterbahn

#include "machine/gcode_replay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "io/line_ends.h"
#include "io/text_file.h"
#include "machine/gcode_line_reader.h"

namespace leiterbahn {

namespace {

// A line longer than this is no G-code line; grbl takes 80 characters, Marlin 96.
constexpr std::size_t kMaxLineLength = 1 << 20;

bool SameHeight(double z, double height) { return std::fabs(z - height) < 1e-9; }

}  // namespace

struct TReplayStream::TState {
  TState(TReplaySink& s, const TReplayOptions& o) : sink(s), options(o) {}

  void ReplayLine(std::string_view line) { Apply(ReadLine(line)); }

  TLineWords ReadLine(std::string_view line) {
    ++counts.Lines;
    if (line.size() > kMaxLineLength) {
      RefuseControlCharacters(line, counts.Lines);
      RefuseLongLine();
    }
    return ReadGCodeLine(line, counts.Lines);
  }

  void ReplayFormLine(const TLineForm& form, std::string_view line, double x, double y) {
    if (!AtLineStart()) {  // replayed as bytes
      Feed(line);
      return;
    }
    if (form.Id >= forms.size()) forms.resize(form.Id + 1);
    std::optional<TLineWords>& known = forms[form.Id];
    if (!known) {
      // A form whose text the firmware reads as more than one line is
      // replayed as bytes, and never remembered.
      if (HoldsLineEnd(WithoutLineEnd(line))) {
        Feed(line);
        return;
      }
      known = ReadLine(WithoutLineEnd(line));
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
    RefuseLine(counts.Lines, "länger als " + std::to_string(kMaxLineLength) + " Zeichen, keine G-Code-Zeile");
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
    if (words.F) {
      feed = *words.F;
      feedSet = true;
    }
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
      if (!words.P) RefuseLine(line, "G4 ohne P wird nicht unterstützt");
      sink.Dwell(*words.P, line);
      ++counts.Dwells;
    }
    if (words.Home) {
      // G28 with axis words moves through a point first (grbl) or homes only
      // those axes (Marlin); neither ends at 0, 0, 0.
      if (words.HasAxis()) RefuseLine(line, "G28 mit Achsenwörtern wird nicht unterstützt");
      position = {};
      sink.Home(line);
      return;
    }
    if (words.Motion) motion = *words.Motion;
    if (!words.HasAxis() || words.Dwell) return;
    if (motion == TMotion::None) RefuseLine(line, "Achsenwort ohne G0 oder G1 davor");
    MoveTo(words, line);
  }

  void MoveTo(const TLineWords& words, std::uint64_t line) {
    // Made whole, then stored: not read back from the move it was built in.
    const TReplayPosition to{words.X.value_or(position.X), words.Y.value_or(position.Y),
                             words.Z.value_or(position.Z)};
    TReplayMove move;
    move.From = position;
    move.To = to;
    move.Rapid = motion == TMotion::Rapid;
    move.Feed = feed;
    move.FeedSet = feedSet;
    move.Power = power;
    move.Working = Works(move);
    move.LineNumber = line;
    position = to;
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
    if (options.ZWorkHeight && options.MillSpindle) return false;
    const bool laserOn = spindle != TSpindle::Off && (!powerSet || power > 0);
    return laserOn && !move.Rapid;
  }

  void Feed(std::string_view bytes) {
    const std::string_view rest = lineEnds.Split(bytes, [this](std::string_view line) {
      if (carry.empty()) {
        ReplayLine(line);
        return;
      }
      Carry(line);
      ReplayLine(carry);
      carry.clear();
    });
    Carry(rest);
  }

  bool AtLineStart() const { return carry.empty() && !lineEnds.AwaitsLineFeed(); }

  // The start of a line whose end has not come yet. A line too long is
  // refused, as a binary file when it holds bytes no text holds.
  void Carry(std::string_view bytes) {
    if (carry.size() + bytes.size() > kMaxLineLength + 1) {
      ++counts.Lines;
      carry.append(bytes.substr(0, kMaxLineLength + 1 - std::min(carry.size(), kMaxLineLength + 1)));
      RefuseControlCharacters(carry, counts.Lines);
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
  TLineEnds lineEnds;
  std::string carry;
  std::vector<std::optional<TLineWords>> forms;  // by form id, read from the form's first line
  TReplayCounts counts;
  TReplayPosition position;
  TMotion motion = TMotion::None;
  TSpindle spindle = TSpindle::Off;
  double feed = 0;
  bool feedSet = false;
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

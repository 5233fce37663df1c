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

// Editors that save UTF-8 may put its byte order mark before the first
// line; it is no byte of the program, as in "Parameter.ini".
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool HasText(std::string_view line) {
  return line.find_first_not_of(" \t") != std::string_view::npos;
}

bool CommandsNothing(const TLineWords& w) {
  return !w.HasAxis() && !w.F && !w.S && !w.P && !w.Motion && !w.Spindle && !w.Dwell && !w.Home &&
         !w.MaxAcceleration && !w.DefaultAcceleration && !w.Stop && !w.Percent;
}

TReplayPosition Along(const TReplayPosition& from, const TReplayPosition& to, double t) {
  return {from.X + (to.X - from.X) * t, from.Y + (to.Y - from.Y) * t, from.Z + (to.Z - from.Z) * t};
}

}  // namespace

struct TReplayStream::TState {
  TState(TReplaySink& s, const TReplayOptions& o) : sink(s), options(o) {}

  void ReplayLine(std::string_view line) {
    if (stopped) {
      CountLineAfterEnd(line);
      return;
    }
    Apply(ReadLine(line));
  }

  void CountLineAfterEnd(std::string_view line) {
    if (HasText(line)) ++counts.End->LinesAfter;
  }

  TLineWords ReadLine(std::string_view line) {
    ++counts.Lines;
    if (line.size() > kMaxLineLength) {
      RefuseControlCharacters(line, counts.Lines);
      RefuseLongLine();
    }
    return ReadGCodeLine(line, counts.Lines);
  }

  void ReplayFormLine(const TLineForm& form, std::string_view line, double x, double y) {
    if (!begun) FeedHead();
    if (!AtLineStart()) {  // replayed as bytes
      Feed(line);
      return;
    }
    if (stopped) {
      CountLineAfterEnd(WithoutLineEnd(line));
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
    if (counts.End && !CommandsNothing(words)) ++counts.End->LinesAfter;
    if (words.Percent) {
      if (PercentEndsProgram(options.Controller) && commandSeen) EndProgram(TProgramEndAction::Stop, "%");
      commandSeen = true;
      return;
    }
    Act(words);
    if (words.Stop) StopAt(*words.Stop, words);
    if (!commandSeen && !CommandsNothing(words)) commandSeen = true;
  }

  void StopAt(TProgramStop stop, const TLineWords& words) {
    if (stop == TProgramStop::Pause) {  // the machine rests until it is resumed
      sink.Synchronize(counts.Lines);
      ++counts.Synchronizations;
      return;
    }
    const TProgramEndAction action = ProgramEndActionOf(options.Controller);
    if (action == TProgramEndAction::ToolOff) tool.Spindle = TSpindle::Off;
    if (action != TProgramEndAction::None) EndProgram(action, "M" + std::to_string(words.StopCode));
  }

  void EndProgram(TProgramEndAction action, const std::string& code) {
    if (action == TProgramEndAction::Stop) stopped = true;
    if (counts.End) return;
    counts.End = TProgramEnd{counts.Lines, code, action, 0};
  }

  void Act(const TLineWords& words) {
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
      tool.Power = *words.S;
      tool.PowerSet = true;
      if (!words.HasAxis()) synchronize = true;
    }
    if (words.Spindle && *words.Spindle != tool.Spindle) {
      tool.Spindle = *words.Spindle;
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
    move.Power = tool.Power;
    const TWorkedPart part = WorkedPartOf(
        options, tool, {move.Rapid, move.From.Z, move.To.Z, move.From.X == to.X && move.From.Y == to.Y});
    move.Working = part.Works;
    move.WorkFrom = part.Begin == 0 ? move.From : Along(move.From, move.To, part.Begin);
    move.WorkTo = part.End == 1 ? move.To : Along(move.From, move.To, part.End);
    move.LineNumber = line;
    position = to;
    if (move.Working) ++counts.WorkedMoves;
    else ++counts.TravelMoves;
    sink.Move(move);
  }

  // The program's first bytes are held until they show whether they begin
  // with a byte-order mark, which is skipped, however the bytes are cut.
  void Feed(std::string_view bytes) {
    if (begun) {
      FeedText(bytes);
      return;
    }
    head.append(bytes);
    if (head.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(head)) return;
    FeedHead();
  }

  void FeedHead() {
    begun = true;
    const std::string held = std::move(head);
    std::string_view text = held;
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    FeedText(text);
  }

  void FeedText(std::string_view bytes) {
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
    if (!begun && !head.empty()) FeedHead();  // fewer bytes than a mark has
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
  TToolState tool;
  double feed = 0;
  bool feedSet = false;
  bool commandSeen = false;  // a line before this one commanded something
  bool stopped = false;      // the firmware reads nothing more
  bool begun = false;        // bytes have come, past a byte-order mark
  std::string head;          // the first bytes while they may still be a byte-order mark
};

std::string ProgramEndText(const TReplayCounts& counts) {
  if (!counts.End || counts.End->LinesAfter == 0) return {};
  const TProgramEnd& end = *counts.End;
  const std::string after = end.LinesAfter == 1 ? "die Zeile danach" : "die " + std::to_string(end.LinesAfter) + " Zeilen danach";
  std::string text = "Zeile " + std::to_string(end.Line) + ": " + end.Code + " beendet das Programm; ";
  if (end.Action == TProgramEndAction::Stop) return text + after + " liest die Steuerung nicht mehr\n";
  return text + "die Steuerung schaltet das Werkzeug ab, " + after + (end.LinesAfter == 1 ? " arbeitet" : " arbeiten") +
         " erst nach einem neuen M3 oder M4\n";
}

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

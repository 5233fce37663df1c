// The X texts of a raster, one per column edge: "<prefix><Xo + x * PitchX><suffix>"
// for x = 0 ... Width, with two decimals. They depend only on the column, so
// the raster writers make them once per run and copy them for every move
// instead of formatting a number per pixel. Each is written as a line of
// one form whose X varies, with the value its text reads as, so that a
// follower of the program need not read it (line_follower.h). Beyond
// kTableLimit columns the table would cost more memory than it saves time;
// such texts are formatted when they are written, as plain text.
//
//   TColumnTexts columns(out, 10, 0.5, 3, "G01 X", " F1200\r\n");
//   columns.Write(out, 2);   // "G01 X11.00 F1200\r\n"
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/number_text.h"
#include "raster/program_output.h"

namespace leiterbahn {

class TColumnTexts {
 public:
  static constexpr std::int32_t kTableLimit = 1 << 20;

  TColumnTexts(TProgramOutput& out, std::int32_t xo, double pitch, std::int32_t width, std::string prefix,
               std::string suffix)
      : xo_(xo), pitch_(pitch), prefix_(std::move(prefix)), suffix_(std::move(suffix)) {
    if (width <= 0 || width > kTableLimit || !FitsLine()) return;
    form_ = out.NewLineForm({.VariableX = true});
    offsets_.reserve(static_cast<std::size_t>(width) + 2);
    values_.reserve(static_cast<std::size_t>(width) + 1);
    offsets_.push_back(0);
    for (std::int32_t x = 0; x <= width; ++x) {
      char text[kMaxLength];
      const std::size_t length = Format(text, x);
      texts_.append(text, length);
      offsets_.push_back(static_cast<std::uint32_t>(texts_.size()));
      values_.push_back(ValueOfFixed(std::string_view(text + prefix_.size(), length - prefix_.size() - suffix_.size())));
    }
  }

  void Write(TProgramOutput& out, std::int32_t x) const {
    if (offsets_.empty()) {
      if (!FitsLine()) {
        out.Write(prefix_);
        out.Write(FormatFixed(xo_ + x * pitch_, 2, '.'));
        out.Write(suffix_);
        return;
      }
      char text[kMaxLength];
      out.Write(std::string_view(text, Format(text, x)));
      return;
    }
    const auto column = static_cast<std::size_t>(x);
    const std::uint32_t begin = offsets_[column];
    const std::uint32_t end = offsets_[column + 1];
    out.WriteFormLine(form_, std::string_view(texts_).substr(begin, end - begin), values_[column], 0);
  }

 private:
  static constexpr std::size_t kMaxLength = 96;

  bool FitsLine() const { return prefix_.size() + kFormatFixedMaxLength + suffix_.size() <= kMaxLength; }

  std::size_t Format(char* text, std::int32_t x) const {
    char* p = text;
    std::memcpy(p, prefix_.data(), prefix_.size());
    p += prefix_.size();
    p += FormatFixedTo(p, xo_ + x * pitch_, 2, '.');
    std::memcpy(p, suffix_.data(), suffix_.size());
    p += suffix_.size();
    return static_cast<std::size_t>(p - text);
  }

  std::int32_t xo_;
  double pitch_;
  std::string prefix_;
  std::string suffix_;
  std::string texts_;
  std::vector<std::uint32_t> offsets_;  // text x is texts_[offsets_[x], offsets_[x + 1])
  std::vector<double> values_;          // the X of text x, as read
  TLineForm form_;
};

// A tool command of a raster ("M3 S255"), written before every run as a line
// of a form of its own. A command that holds a line end (given so on the
// command line) is written as plain text, since it is no single line.
//
//   TCommandLine laserOn(out, "M3 S255");
//   laserOn.Write(out);      // "M3 S255\r\n"
class TCommandLine {
 public:
  TCommandLine(TProgramOutput& out, const std::string& command) : text_(command + "\r\n") {
    if (command.find('\n') == std::string::npos) form_ = out.NewLineForm({});
  }

  void Write(TProgramOutput& out) const {
    if (form_) out.WriteFormLine(*form_, text_, 0, 0);
    else out.Write(text_);
  }

 private:
  std::string text_;
  std::optional<TLineForm> form_;
};

// The tool commands of a raster that switches its tool by them: a command
// is written only where the tool's state changes. With inline power the S
// of each move switches the laser, and no command is written.
//
//   TToolSwitch tool(out, v.CopperCommand, v.FreeCommand, false);
//   tool.On(out);   // "M3\r\n" once; again only after an Off
class TToolSwitch {
 public:
  TToolSwitch(TProgramOutput& out, const std::string& onCommand, const std::string& offCommand, bool inlinePower)
      : on_(out, onCommand), off_(out, offCommand), inlinePower_(inlinePower) {}

  void On(TProgramOutput& out) { Switch(out, TState::On); }
  void Off(TProgramOutput& out) { Switch(out, TState::Off); }

 private:
  enum class TState { Unknown, On, Off };

  void Switch(TProgramOutput& out, TState wanted) {
    if (inlinePower_ || state_ == wanted) return;
    (wanted == TState::On ? on_ : off_).Write(out);
    state_ = wanted;
  }

  TCommandLine on_;
  TCommandLine off_;
  bool inlinePower_;
  TState state_ = TState::Unknown;
};

// A line "<prefix><y><suffix>" whose Y number varies (a raster's return to
// the next picture line), written as a line of a form of its own with the
// value its number reads as. Prefix and suffix that hold a line end make it
// plain text, as for TCommandLine.
//
//   TVariableYLine next(out, "G00 Y", " F3000\r\n");
//   next.Write(out, "10.08");   // "G00 Y10.08 F3000\r\n"
class TVariableYLine {
 public:
  TVariableYLine(TProgramOutput& out, std::string prefix, std::string suffix)
      : prefix_(std::move(prefix)), suffix_(std::move(suffix)) {
    const std::string_view suffixText = suffix_;
    const bool oneLine = prefix_.find('\n') == std::string::npos &&
                         suffixText.substr(0, suffixText.size() - 1).find('\n') == std::string::npos;
    if (oneLine && suffixText.ends_with('\n')) form_ = out.NewLineForm({.VariableY = true});
  }

  // number: a plain decimal, as FormatFixed writes it.
  void Write(TProgramOutput& out, std::string_view number) {
    line_.assign(prefix_);
    line_.append(number);
    line_.append(suffix_);
    if (!form_) {
      out.Write(line_);
      return;
    }
    out.WriteFormLine(*form_, line_, 0, ValueOfFixed(number));
  }

 private:
  std::string prefix_;
  std::string suffix_;
  std::string line_;  // made anew for every line, in one allocation
  std::optional<TLineForm> form_;
};

}  // namespace leiterbahn

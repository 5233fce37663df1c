#include "machine/gcode_summary.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "io/file_access.h"
#include "io/number_text.h"
#include "io/text_file.h"

namespace leiterbahn {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A move along one axis, as nearly every raster move is, is as long as its
// step: the root of a square is the number itself in binary floating point
// (where the square neither overflows nor underflows), so the root is skipped.
double Length(double dx, double dy, double dz) {
  constexpr double kSmall = 1e-150, kLarge = 1e150;
  const double ax = std::fabs(dx);
  if (dy == 0 && dz == 0 && ax > kSmall && ax < kLarge) return ax;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Reads the number after a word letter; blanks before it and a "+" are
// allowed. A plain decimal is read the quick way; anything else (an
// exponent, more than 15 digits) by from_chars.
bool ReadNumber(std::string_view code, std::size_t& i, double& value) {
  while (i < code.size() && IsBlank(code[i])) ++i;
  if (i < code.size() && code[i] == '+') ++i;
  const bool negative = i < code.size() && code[i] == '-';
  const std::size_t digits = i + (negative ? 1 : 0);
  double magnitude = 0;
  const std::size_t length = ReadShortDecimal(code.substr(digits), magnitude);
  const std::size_t end = digits + length;
  if (length > 0 && !(end < code.size() && (code[end] == 'e' || code[end] == 'E'))) {
    value = negative ? -magnitude : magnitude;
    i = end;
    return true;
  }
  const char* first = code.data() + i;
  const auto [stop, error] = std::from_chars(first, code.data() + code.size(), value);
  if (error != std::errc()) return false;
  i += static_cast<std::size_t>(stop - first);
  return true;
}

}  // namespace

TGCodeMeter::TLineWords TGCodeMeter::ReadWords(std::string_view code) {
  TLineWords words;
  std::size_t i = 0;
  while (i < code.size()) {
    const char c = code[i++];
    if (c == '(') {  // a bracket comment runs to its ")"
      while (i < code.size() && code[i] != ')') ++i;
      ++i;
      continue;
    }
    const char letter = Upper(c);
    if (letter < 'A' || letter > 'Z') continue;
    double value = 0;
    if (!ReadNumber(code, i, value)) continue;
    switch (letter) {
      case 'G':
        if (value == 0) words.Rapid = true;
        else if (value == 1) words.Linear = true;
        else if (value == 4) words.Dwell = true;
        else if (value == 28) words.Home = true;
        break;
      case 'M': words.HasM = true; break;
      case 'X': words.HasX = true; words.X = value; break;
      case 'Y': words.HasY = true; words.Y = value; break;
      case 'Z': words.HasZ = true; words.Z = value; break;
      case 'F': words.HasF = true; words.F = value; break;
      case 'P': words.HasP = true; words.P = value; break;
      case 'S': words.HasS = true; words.S = value; break;
      default: break;
    }
  }
  return words;
}

TGCodeMeter::TGCodeMeter(const TToolSwitches& switches) {
  TToolSwitches parts = CommandPartsOf(switches);
  dwellInSeconds_ = parts.DwellInSeconds;
  on_ = std::move(parts.On);
  off_ = std::move(parts.Off);
  for (const std::vector<std::string>* commands : {&on_, &off_})
    for (const std::string& command : *commands) {
      const TLineWords words = ReadWords(command);
      if (words.HasX || words.HasY) commandsMove_ = true;
    }
}

void TGCodeMeter::FeedForm(const TLineForm& form, std::string_view line, double x, double y) {
  if (!AtLineStart()) {  // measured as bytes
    Feed(line);
    return;
  }
  if (form.Id >= forms_.size()) forms_.resize(form.Id + 1);
  TFormReading& reading = forms_[form.Id];
  // A form whose text the firmware reads as more than one line is measured
  // as bytes, and never remembered.
  if (!reading.Known && HoldsLineEnd(WithoutLineEnd(line))) {
    Feed(line);
    return;
  }
  summary_.Bytes += line.size();
  ++summary_.Lines;
  const bool variable = form.Shape.VariableX || form.Shape.VariableY;
  if (!reading.Known || (variable && commandsMove_)) {
    const std::string_view code = CommandPart(WithoutLineEnd(line));
    reading.Known = true;
    reading.Empty = code.empty();
    if (!reading.Empty) reading.Read = Read(code);
  }
  if (reading.Empty) return;
  if (!variable) {
    Act(reading.Read);
    return;
  }
  // The reading takes this line's numbers in place: every line of the form
  // sets them anew.
  if (form.Shape.VariableX) reading.Read.Words.X = x;
  if (form.Shape.VariableY) reading.Read.Words.Y = y;
  Act(reading.Read);
}

void TGCodeMeter::Feed(std::string_view bytes) {
  summary_.Bytes += bytes.size();
  const std::string_view rest = lineEnds_.Split(bytes, [this](std::string_view line) {
    ++summary_.Lines;
    if (carry_.empty()) {
      MeasureLine(line);
      return;
    }
    carry_.append(line);
    MeasureLine(carry_);
    carry_.clear();
  });
  carry_.append(rest);
}

TGCodeSummary TGCodeMeter::Finish() {
  if (!carry_.empty()) {
    ++summary_.Lines;
    MeasureLine(carry_);
    carry_.clear();
  }
  return summary_;
}

bool TGCodeMeter::Matches(const std::vector<std::string>& commands, std::string_view code) const {
  for (const std::string& command : commands)
    if (command == code) return true;
  return false;
}

void TGCodeMeter::MeasureLine(std::string_view line) {
  const std::string_view code = CommandPart(line);
  if (code.empty()) return;
  Act(Read(code));
}

void TGCodeMeter::Act(const TReadLine& read) {
  const TLineWords& words = read.Words;
  if (words.Rapid) motion_ = TMotion::Rapid;
  if (words.Linear) motion_ = TMotion::Linear;
  if (words.HasF) feed_ = words.F;

  if (words.Dwell) {
    if (words.HasP) summary_.Seconds += dwellInSeconds_ ? words.P : words.P / 1000;
    else if (words.HasS) summary_.Seconds += words.S;
  } else if (words.Home) {
    position_ = TAxes{};
  } else if ((words.HasX || words.HasY || words.HasZ) && !words.HasM && motion_ != TMotion::None) {
    TAxes target = position_;
    if (words.HasX) target.X = words.X;
    if (words.HasY) target.Y = words.Y;
    if (words.HasZ) target.Z = words.Z;
    // An S on a move is the power of that move (grbl's laser mode, Marlin's
    // inline power): S0 travels, any other S works.
    if (words.HasS) toolOn_ = words.S > 0;
    Move(target);
  }

  if (read.Switch == TSwitch::Off) toolOn_ = false;
  if (read.Switch == TSwitch::On) toolOn_ = true;
}

TGCodeMeter::TReadLine TGCodeMeter::Read(std::string_view code) {
  for (const TKnownLine& known : known_)
    if (known.Code == code) return known.Read;
  TReadLine read;
  read.Words = ReadWords(code);
  read.Switch = Matches(off_, code) ? TSwitch::Off : Matches(on_, code) ? TSwitch::On : TSwitch::None;
  if (!read.Words.HasX && !read.Words.HasY && !read.Words.HasZ) {
    TKnownLine& slot = known_[nextKnown_];
    nextKnown_ = (nextKnown_ + 1) % std::size(known_);
    slot.Code.assign(code);
    slot.Read = read;
  }
  return read;
}

void TGCodeMeter::Move(const TAxes& target) {
  const double dx = target.X - position_.X;
  const double dy = target.Y - position_.Y;
  const double dz = target.Z - position_.Z;
  const double length = Length(dx, dy, dz);
  (toolOn_ ? summary_.WorkMm : summary_.TravelMm) += length;
  if (feed_ > 0) summary_.Seconds += length / feed_ * 60;  // feeds are mm/min
  position_ = target;
}

TGCodeSummary MeasureGCodeText(std::string_view text, const TToolSwitches& switches) {
  TGCodeMeter meter(switches);
  meter.Feed(text);
  return meter.Finish();
}

TGCodeSummary MeasureGCodeFile(const std::string& path, const TToolSwitches& switches) {
  TGCodeMeter meter(switches);
  ReadFileInPieces(path, [&meter](std::string_view piece) { meter.Feed(piece); });
  return meter.Finish();
}

}  // namespace leiterbahn

// Where a program goes as the generator writes it: its bytes, and the lines
// it writes again and again as lines of known forms with the values of
// their variable X and Y (line_follower.h). The file side writes the bytes
// into a file and nothing else; the follower side hands everything to a
// follower and writes nothing (the second run that the converter's summary
// follows, following_run.h).
//
//   TFileOutput out(TTextFileWriter("board.gcode"));
//   const TLineForm column = out.NewLineForm({.VariableX = true});
//   out.WriteLine("G21");
//   out.WriteFormLine(column, "G01 X10.04 F1200\r\n", 10.04, 0);
//   out.Close();                           // may throw EInOutError
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "io/line_follower.h"
#include "io/text_file.h"

namespace leiterbahn {

// What a run reports as it writes: progress(y) at the start of each picture
// line y = 1 ... Height, by every writer (a band or ring writer at the
// share of its plan done). It may be empty.
using TGCodeProgress = std::function<void(std::int32_t line)>;

class TProgramOutput {
 public:
  virtual ~TProgramOutput() = default;

  // Bytes as written: whole lines or parts of one.
  virtual void Write(std::string_view bytes) = 0;
  void WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
  // A new form for the lines of this program.
  TLineForm NewLineForm(TLineFormShape shape) { return {nextFormId_++, shape}; }
  // A whole line, its line end included, of a form made by NewLineForm; x
  // and y are what its variable X and Y numbers read as.
  virtual void WriteFormLine(const TLineForm& form, std::string_view line, double x, double y) = 0;
  // The program is complete. The file side writes the rest and closes the
  // file, which is closed even when this throws.
  virtual void Close() {}

 private:
  std::uint32_t nextFormId_ = 0;
};

class TFileOutput final : public TProgramOutput {
 public:
  explicit TFileOutput(TTextFileWriter file) : file_(std::move(file)) {}

  void Write(std::string_view bytes) override { file_.Write(bytes); }
  void WriteFormLine(const TLineForm&, std::string_view line, double, double) override { file_.Write(line); }
  void Close() override { file_.Close(); }

 private:
  TTextFileWriter file_;
};

// Kept by the caller for the output's life.
class TFollowerOutput final : public TProgramOutput {
 public:
  explicit TFollowerOutput(TLineFollower& follower) : follower_(follower) {}

  void Write(std::string_view bytes) override { follower_.Text(bytes); }
  void WriteFormLine(const TLineForm& form, std::string_view line, double x, double y) override {
    follower_.FormLine(form, line, x, y);
  }

 private:
  TLineFollower& follower_;
};

}  // namespace leiterbahn

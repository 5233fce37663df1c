// Following a program while it is written, without reading its text back.
// The generator hands a follower every byte it writes; the lines it writes
// again and again (the raster's moves and tool commands) come as a line of
// a known form: the same text every time except for the numbers of the
// form's variable X and Y words, which come along as the values that text
// reads as. A follower reads each form once and, for its later lines, only
// takes the new values, so a program of many millions of lines is measured
// at a fraction of the cost of reading it.
//
//   TLineForm column = out.NewLineForm({.VariableX = true});
//   out.WriteFormLine(column, "G01 X10.04 F1200\r\n", 10.04, 0);
#pragma once

#include <cstdint>
#include <string_view>

namespace leiterbahn {

struct TLineFormShape {
  bool VariableX = false;
  bool VariableY = false;
};

// A form of one program: its id is unique within that program's writer.
struct TLineForm {
  std::uint32_t Id = 0;
  TLineFormShape Shape;
};

class TLineFollower {
 public:
  virtual ~TLineFollower() = default;
  // Bytes as written: whole lines or parts of one.
  virtual void Text(std::string_view bytes) = 0;
  // One whole line with its line end, starting where the last line ended.
  // x and y are the values of its X and Y numbers where the form has them
  // variable (ignored otherwise): exactly what reading those numbers gives.
  virtual void FormLine(const TLineForm& form, std::string_view line, double x, double y) = 0;
};

}  // namespace leiterbahn

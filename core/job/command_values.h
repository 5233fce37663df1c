// The job's texts that go into the program as they are written (the tool
// commands, the acceleration lines, the offsets after homing) must each stay
// one line of G-code. grbl and Marlin end a line at a CR as at an LF, so a
// laser-off command "M5 ;aus<CR>M3 S255" would switch the laser on again
// wherever the program means it off. So a run whose text holds a byte at
// which a machine ends or breaks off a line (LF, CR, NUL, and Ctrl-X, grbl's
// soft reset) is refused before its file is opened, naming the parameter
// file's key, whether the text came from the file, an option of the
// converter or the window. Other control bytes (a tab, 0x01, 0x7F) are
// written as they stand.
//
//   CheckCommandValues(job);   // throws ECommandValueError:
//   // "Laser-aus Kommando enthält an Stelle 8 das Steuerzeichen 0x0D, ..."
#pragma once

#include <stdexcept>

namespace leiterbahn {

struct TGCodeJob;

class ECommandValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void CheckCommandValues(const TGCodeJob& job);

}  // namespace leiterbahn

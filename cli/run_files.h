// The files of one run of the converter and what each is to it (the program,
// the saved picture, the back-plot, the picture, the parameter file, a
// program read by --replay), and the check that no file on the disk has two
// of these roles: a run that would write a file over another of its own
// files, or read one file as two, is refused before anything is opened for
// writing.
//
//   RefuseOneFileInTwoRoles(ParseCliOptions({"-o", "x.gcode", "--backplot", "x.gcode", "b.bmp"}));
//   // throws ERefusedRun("Nicht ausgeführt: die G-Code-Datei x.gcode und die Rückzeichnung x.gcode sind dieselbe Datei")
#pragma once

#include <stdexcept>
#include <string>

#include "cli_options.h"
#include "io/file_access.h"

namespace leiterbahn::cli {

// A run refused before anything is opened for writing.
class ERefusedRun : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "-" names standard output (and standard input for the picture).
bool IsStandardOutputName(const std::string& name);

// The same file by name, by another spelling or through a link; for --replay
// the files it reads and the back-plot, for a conversion the files it reads
// and writes. The files a run writes come first in the message.
void RefuseOneFileInTwoRoles(const TCliOptions& options);

// Runs action; a file error it throws keeps its code and takes the message
// text(reason), which names the file:
//   NamingTheFile([&](const std::string& reason) { return FileNotWrittenText(kRoleProgram, path, reason); },
//                 [&] { out.Close(); });   // "Die G-Code-Datei board.gcode lässt sich nicht schreiben: I/O error 112"
template <typename Text, typename Action>
decltype(auto) NamingTheFile(const Text& text, const Action& action) {
  try {
    return action();
  } catch (const EInOutError& error) {
    throw EInOutError(error.ErrorCode(), text(std::string(error.what())));
  }
}

}  // namespace leiterbahn::cli

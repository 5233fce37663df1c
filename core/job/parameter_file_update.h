// Writing values back into "Parameter.ini": the lines that set a changed
// value get the new value after their key, a value the file does not set yet
// gets a line of its own at the end, and every other byte stays as it was
// (comments, the order of the lines, their encoding and their ends). The
// file is replaced only once it is complete, as every output is.
//
//   TParameterFields read;                  // as ReadParameterFile gave them
//   TParameterFields wanted = read;
//   wanted.Controller = "grbl";
//   UpdateParameterFile("Parameter.ini", read, wanted);
//   // "Steuerung: classic\r\n" became "Steuerung: grbl\r\n", or
//   // "Steuerung: grbl\r\n" was added at the end
#pragma once

#include <string>
#include <string_view>

#include "job/parameter_file.h"

namespace leiterbahn {

// The file's bytes with the values of `wanted` that differ from `read`:
// each on the last line that sets its key (the line that wins), or on a new
// line at the end of the data (before a Ctrl-Z), with the file's own line
// end. A classic key keeps the line's text up to the character after its
// first ":", a later key the text up to the key. An empty value the file
// does not set needs no line.
std::string UpdatedParameterText(std::string_view bytes, const TParameterFields& read,
                                 const TParameterFields& wanted);

// Reads the file (none: an empty one), updates it and replaces it when
// anything changed. Throws EInOutError for a file that cannot be read or
// written, and EParameterFileError for one over the reader's size limit.
void UpdateParameterFile(const std::string& path, const TParameterFields& read, const TParameterFields& wanted);

}  // namespace leiterbahn

// The converter's options as one table: each row names an option (long and
// short name, the value it takes), carries its lines of --help and says what
// it sets; the rows without a name are the help's group headings and notes,
// standing where the help prints them. The argument reader and --help both
// walk this table, so that an option is named in one place. The machine
// values' options take their names from kParameterKeys.
//
//   const TOptionRow* rotate = FindLongOption("rotate");
//   ApplyOption(*rotate, "", options);   // options.Transforms gains Rotate
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli_options.h"

namespace leiterbahn::cli {

// An option's value as given ("" for a flag), and the option as its errors
// name it ("--accel").
struct TGivenValue {
  const std::string& Text;
  const std::string& ShownName;
};

using TOptionSetter = void (*)(TCliOptions& options, const TGivenValue& value);

struct TOptionRow {
  // A row without a name: a blank line, then these lines indented as a
  // group's heading ("" gives the blank line alone) ...
  const char* Heading = nullptr;
  // ... or these lines in the help column, under the option before.
  const char* Note = nullptr;

  const char* Name = nullptr;   // "--<Name>"
  char Short = 0;               // "-<Short>"; 0: none
  const char* Value = nullptr;  // the value as --help names it; nullptr: a flag
  const char* Help = nullptr;   // the lines beside the name, "\n" between them
  TOptionSetter Set = nullptr;
  // A machine value of the parameter file that the option replaces; Set is
  // unused, the text is checked and kept as an override.
  std::string TParameterFields::*Replaces = nullptr;
};

// Every row, in the order of --help.
std::span<const TOptionRow> OptionTable();

// The option's row, or nullptr when no option has that name or letter.
const TOptionRow* FindLongOption(std::string_view name);
const TOptionRow* FindShortOption(char letter);

// Sets what the option sets; throws EUsageError for a value it refuses.
void ApplyOption(const TOptionRow& option, const std::string& value, TCliOptions& options);

}  // namespace leiterbahn::cli

/*
 * Parses the arguments into TCliOptions and then checks how the options combine. TArgumentReader
 * walks the list once. Its cursor next_ is shared by the loop and NextValue, so an option that
 * takes a value also uses up the argument after it. Each option is looked up in the option table
 * and applied through ApplyOption. ParseCliOptions then handles each mode in turn: help or version
 * returns at once, --estimate takes no operand, --replay goes through CheckReplayOptions, and a
 * conversion needs one picture and an output name. Every refusal is an EUsageError.
 */
#include "cli_options.h"

#include <filesystem>

#include "option_table.h"

namespace leiterbahn::cli {

namespace {

class TArgumentReader {
 public:
  TArgumentReader(const std::vector<std::string>& arguments, TCliOptions& options)
      : arguments_(arguments), options_(options) {}

  // The cursor is the member next_, advanced inside the loop, so NextValue can take the next
  // argument and the loop then skips it.
  std::vector<std::string> ReadAll() {
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (next_ = 0; next_ < arguments_.size();) {
      const std::string& argument = arguments_[next_++];
      // "-" alone is shorter than two characters, so standard input's name stays an operand; after
      // "--" every argument is an operand, even one that begins with "-".
      if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
        operands.push_back(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else if (argument[1] == '-') {
        ReadLong(argument);
      } else {
        ReadShortGroup(argument);
      }
    }
    return operands;
  }

 private:
  // "--name", "--name value" or "--name=value".
  void ReadLong(const std::string& argument) {
    // For "--dpi=600", equals is 5 and the name is the 3 characters "dpi"; without '=', npos keeps
    // the whole rest.
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const TOptionRow* option = FindLongOption(name);
    if (option == nullptr) throw EUsageError("unbekannte Option: --" + name);
    // A flag refuses any '=', even "--quiet=" with nothing after it.
    if (option->Value == nullptr) {
      if (equals != std::string::npos) throw EUsageError("die Option --" + name + " nimmt keinen Wert");
      ApplyOption(*option, "", options_);
      return;
    }
    // "--name=" gives an empty value and does not take the next argument.
    ApplyOption(*option, equals != std::string::npos ? argument.substr(equals + 1) : NextValue("--" + name), options_);
  }

  // "-q", "-qh", "-o value", "-ovalue", "-qo value".
  void ReadShortGroup(const std::string& argument) {
    // Flags in a group apply one by one. The first option that takes a value uses the rest of the
    // argument, or else the next argument, and ends the group: "-qoout" and "-qo out" both give o
    // the value "out".
    for (std::size_t i = 1; i < argument.size(); ++i) {
      const TOptionRow* option = FindShortOption(argument[i]);
      if (option == nullptr) throw EUsageError(std::string("unbekannte Option: -") + argument[i]);
      if (option->Value == nullptr) {
        ApplyOption(*option, "", options_);
        continue;
      }
      const std::string rest = argument.substr(i + 1);
      ApplyOption(*option, rest.empty() ? NextValue(std::string("-") + argument[i]) : rest, options_);
      return;
    }
  }

  // The argument after an option is its value, even when it begins with "-"
  // (a negative offset).
  const std::string& NextValue(const std::string& shownName) {
    // A value option at the end of the list is refused rather than given an empty value.
    if (next_ >= arguments_.size()) throw EUsageError("die Option " + shownName + " braucht einen Wert");
    return arguments_[next_++];
  }

  const std::vector<std::string>& arguments_;
  TCliOptions& options_;
  std::size_t next_ = 0;
};

// Standard input, a pipe or a device: nothing whose name an output could
// take. A missing name counts as a file, so that reading it names the fault.
bool IsStreamPicture(const std::string& picture) {
  if (picture == kStandardInputName) return true;
  std::error_code ignored;
  // The error_code overload does not throw: a missing or unreadable path gets a status that fails
  // exists(), so it counts as a file.
  const std::filesystem::file_status status = std::filesystem::status(picture, ignored);
  // A directory is not a stream either, so it goes on to get a derived output name.
  return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

std::string MissingOutputText(const std::string& picture) {
  if (picture == kStandardInputName) return "für ein Bild von der Standardeingabe fehlt der Ausgabename (-o DATEI)";
  return "für " + picture + " fehlt der Ausgabename (-o DATEI): es ist keine gewöhnliche Datei";
}

// --replay reads a program in place of writing one; it needs a picture
// only to check against.
void CheckReplayOptions(const TCliOptions& options) {
  // Checked before the replay test, so --backplot-travel without --backplot is refused in every
  // mode.
  if (options.BackplotTravel && !options.Backplot) throw EUsageError("--backplot-travel gilt nur mit --backplot");
  if (!options.Replay) {
    if (options.Pitch) throw EUsageError("--pitch gilt nur mit --replay");
    return;
  }
  // A replay must do something with the program it reads; --verify compares against cells, so it
  // needs a picture.
  if (!options.Verify && !options.Backplot) throw EUsageError("--replay braucht --backplot oder --verify");
  if (options.Verify && options.Picture.empty()) throw EUsageError("kein Bild angegeben");
  if (options.Pitch && !options.Picture.empty())
    throw EUsageError("--pitch gilt nur ohne Bild; mit Bild hat jede Zelle die Größe eines Pixels");
}

}  // namespace

TCliOptions ParseCliOptions(const std::vector<std::string>& arguments) {
  TCliOptions options;
  TArgumentReader reader(arguments, options);
  const std::vector<std::string> operands = reader.ReadAll();
  // Help and version return before any operand check, so other mistakes on the same line go
  // unreported.
  if (options.Help || options.Version) return options;
  // --estimate returns before CheckReplayOptions, so replay options given with it are not checked.
  if (options.Estimate) {
    if (!operands.empty()) throw EUsageError("--estimate schätzt ein Programm, kein Bild: " + operands[0]);
    return options;
  }
  if (operands.size() > 1) throw EUsageError("mehr als ein Bild angegeben: " + operands[1]);
  if (!operands.empty()) options.Picture = operands[0];
  // Runs after Picture is set, because the replay checks look at it.
  CheckReplayOptions(options);
  // A replay needs neither a picture nor an output name.
  if (options.Replay) return options;
  if (operands.empty()) throw EUsageError("kein Bild angegeben");
  // -o with an empty name also ends here; the empty name fails later, when it is opened.
  if (options.OutputGiven) return options;
  // A regular file, a missing path or a directory gets the derived name. A stream picture is
  // allowed without -o only for --info, and Output then stays empty.
  if (!IsStreamPicture(options.Picture)) {
    options.Output = DefaultOutputName(options.Picture);
  } else if (!options.Info) {
    throw EUsageError(MissingOutputText(options.Picture));
  }
  return options;
}

std::string DefaultOutputName(const std::string& picture) {
  // replace_extension acts on the last path element only: "a.b/board.bmp" gives "a.b/board.gcode",
  // and "board" gets ".gcode" added.
  return std::filesystem::path(picture).replace_extension(".gcode").string();
}

}  // namespace leiterbahn::cli

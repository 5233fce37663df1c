// Tests of the converter's command line, read in-process: the options the
// parser refuses with the text the converter prints for them, and --help
// against what the parser knows. That every such refusal ends the run with
// exit status 2, nothing on standard output and no file touched is the
// converter's one answer to EUsageError, shown by the tests that run it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli_options.h"
#include "job/parameter_file.h"
#include "usage_report.h"

namespace leiterbahn::cli {
namespace {

// What the converter prints on standard error for the command line, or ""
// when the parser takes it.
std::string UsageErrorOf(const std::vector<std::string>& arguments) {
  // Only whether the parser throws EUsageError matters here: its result is thrown away, and any
  // other exception escapes and fails the test.
  try {
    ParseCliOptions(arguments);
  } catch (const EUsageError& error) {
    // UsageReport gives the text the converter prints, so each case checks the printed form and
    // not only the message.
    return UsageReport(error);
  }
  return "";
}

// The form every refusal takes: the program's name before the message and a pointer to --help on a
// line of its own. The help tests build their expected texts from it.
std::string UsageErrorText(const std::string& message) {
  return "leiterbahn-cli: " + message + "\nMehr dazu: leiterbahn-cli --help\n";
}

// One refusal: Name becomes the test's name and what PrintTo shows, Arguments is the command line
// without the program's name, and Err is the whole expected text, both lines.
struct TRefusalCase {
  const char* Name;
  std::vector<std::string> Arguments;
  std::string Err;
};

// gtest prints a failing parameter through PrintTo; the case's name is shorter and clearer than
// its arguments and texts.
void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.Name; }

class CliOptionRefusalTest : public testing::TestWithParam<TRefusalCase> {};

// Compares the whole text, so a changed word, a missing --help line or a command line that is
// taken (which gives "") all fail.
TEST_P(CliOptionRefusalTest, NamesTheFault) { EXPECT_EQ(UsageErrorOf(GetParam().Arguments), GetParam().Err); }

// The name generator at the end uses each case's Name, so names must stay unique and made only of
// letters, digits and underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CliOptionRefusalTest,
    testing::Values(
        TRefusalCase{"UnknownOption", {"--frobnicate", "board.bmp"},
                     "leiterbahn-cli: unbekannte Option: --frobnicate\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"UnknownShortOption", {"-qx", "board.bmp"},
                     "leiterbahn-cli: unbekannte Option: -x\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"MissingArgument", {"board.bmp", "--output"},
                     "leiterbahn-cli: die Option --output braucht einen Wert\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"MissingShortArgument", {"board.bmp", "-p"},
                     "leiterbahn-cli: die Option -p braucht einen Wert\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"BadUnit", {"--unit", "inch", "board.bmp"},
                     "leiterbahn-cli: unbekannte Maßeinheit: inch (mm oder cm)\nMehr dazu: leiterbahn-cli --help\n"},
        // --dpi takes whole dots per inch from 1 to 100000.
        TRefusalCase{"DpiZero", {"--dpi", "0", "board.bmp"},
                     "leiterbahn-cli: ungültige Auflösung: 0 (dpi, eine ganze Zahl von 1 bis 100000)\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"DpiNegative", {"--dpi=-600", "board.bmp"},
                     "leiterbahn-cli: ungültige Auflösung: -600 (dpi, eine ganze Zahl von 1 bis 100000)\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"DpiNotANumber", {"--dpi", "600dpi", "board.bmp"},
                     "leiterbahn-cli: ungültige Auflösung: 600dpi (dpi, eine ganze Zahl von 1 bis 100000)\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"DpiFraction", {"--dpi", "600.5", "board.bmp"},
                     "leiterbahn-cli: ungültige Auflösung: 600.5 (dpi, eine ganze Zahl von 1 bis 100000)\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"DpiTooLarge", {"--dpi", "100001", "board.bmp"},
                     "leiterbahn-cli: ungültige Auflösung: 100001 (dpi, eine ganze Zahl von 1 bis 100000)\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"DpiBeyondInt", {"--dpi", "99999999999", "board.bmp"},
                     "leiterbahn-cli: ungültige Auflösung: 99999999999 (dpi, eine ganze Zahl von 1 bis 100000)\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"BadMode", {"--mode=plasma", "board.bmp"},
                     "leiterbahn-cli: unbekannte Ausgabeart: plasma (laser oder z)\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"FlagWithValue", {"--quiet=ja", "board.bmp"},
                     "leiterbahn-cli: die Option --quiet nimmt keinen Wert\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"NoPicture", {"-q"}, "leiterbahn-cli: kein Bild angegeben\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"TwoPictures", {"board.bmp", "b.bmp"},
                     "leiterbahn-cli: mehr als ein Bild angegeben: b.bmp\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"BadController", {"--controller", "grb", "board.bmp"},
                     "leiterbahn-cli: --controller \"grb\" ist nicht erlaubt; erlaubt sind classic, grbl, marlin, "
                     "linuxcnc\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"NegativeRapidGap", {"--rapid-gap", "-3", "board.bmp"},
                     "leiterbahn-cli: --rapid-gap \"-3\" ist nicht erlaubt; erlaubt ist eine Länge in mm größer als 0, "
                     "etwa 3 oder 2.5\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"PowerOverFullPercent", {"--laser-power", "120%", "board.bmp"},
                     "leiterbahn-cli: --laser-power \"120%\" ist nicht erlaubt; erlaubt ist eine Zahl größer als 0, "
                     "etwa 255 oder 1000, oder ein Anteil der Maximalleistung über 0 % bis 100 %, etwa 80 %\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"BadMaxPower", {"--max-power", "0", "board.bmp"},
                     "leiterbahn-cli: --max-power \"0\" ist nicht erlaubt; erlaubt ist eine ganze Zahl von 1 bis "
                     "1000000, etwa 255 oder 1000\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"BadOrder", {"--controller", "grbl", "--order", "baender", "board.bmp"},
                     "leiterbahn-cli: --order \"baender\" ist nicht erlaubt; erlaubt sind bands, rows\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"LineIntervalZero", {"--controller", "grbl", "--line-interval", "0", "board.bmp"},
                     "leiterbahn-cli: --line-interval \"0\" ist nicht erlaubt; erlaubt ist ein Abstand in mm von 0.01 "
                     "bis 10, etwa 0.08 oder 0,1\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"LineIntervalNegative", {"--controller", "grbl", "--line-interval", "-1", "board.bmp"},
                     "leiterbahn-cli: --line-interval \"-1\" ist nicht erlaubt; erlaubt ist ein Abstand in mm von 0.01 "
                     "bis 10, etwa 0.08 oder 0,1\nMehr dazu: leiterbahn-cli --help\n"},
        // Path lengths within 0 ... 100 mm.
        TRefusalCase{"OverscanTooLong", {"--overscan", "1000000000", "board.bmp"},
                     "leiterbahn-cli: --overscan \"1000000000\" ist nicht erlaubt; erlaubt ist eine Länge in mm von 0 "
                     "bis 100\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"RapidGapTooLong", {"--rapid-gap", "1000,5", "board.bmp"},
                     "leiterbahn-cli: --rapid-gap \"1000,5\" ist nicht erlaubt; erlaubt ist eine Länge in mm größer als "
                     "0 und bis 100\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"StandardInputWithoutOutput", {"-"},
                     "leiterbahn-cli: für ein Bild von der Standardeingabe fehlt der Ausgabename (-o DATEI)\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"DeviceWithoutOutput", {"/dev/zero"},
                     "leiterbahn-cli: für /dev/zero fehlt der Ausgabename (-o DATEI): es ist keine gewöhnliche Datei\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"ZeroAcceleration", {"--accel", "0", "board.bmp"},
                     "leiterbahn-cli: --accel \"0\" ist ungültig: erlaubt ist eine Zahl größer als 0 und höchstens "
                     "1000000 in mm/s², mit Dezimalpunkt, für alle Achsen (500) oder je Achse als X,Y oder X,Y,Z\n"
                     "Mehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"MaxRateNotANumber", {"--max-rate=schnell", "board.bmp"},
                     "leiterbahn-cli: --max-rate \"schnell\" ist ungültig: erlaubt ist eine Zahl größer als 0 und "
                     "höchstens 1000000 in mm/min, mit Dezimalpunkt, für alle Achsen (500) oder je Achse als X,Y oder "
                     "X,Y,Z\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"NegativeJunctionDeviation", {"--junction-deviation", "-0.01", "board.bmp"},
                     "leiterbahn-cli: --junction-deviation \"-0.01\" ist ungültig: erlaubt ist eine Zahl größer als 0 "
                     "und höchstens 1000000 in mm, mit Dezimalpunkt\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"NegativeIdleDelay", {"--idle-delay", "-1", "board.bmp"},
                     "leiterbahn-cli: --idle-delay \"-1\" ist ungültig: erlaubt ist eine ganze Zahl von 0 bis 255 in ms "
                     "(255: keine, wie grbls $1=255)\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"IdleDelayNotANumber", {"--estimate", "a.gcode", "--idle-delay=viel"},
                     "leiterbahn-cli: --idle-delay \"viel\" ist ungültig: erlaubt ist eine ganze Zahl von 0 bis 255 in "
                     "ms (255: keine, wie grbls $1=255)\nMehr dazu: leiterbahn-cli --help\n"},
        TRefusalCase{"EstimateWithAPicture", {"--estimate", "a.gcode", "board.bmp"},
                     "leiterbahn-cli: --estimate schätzt ein Programm, kein Bild: board.bmp\n"
                     "Mehr dazu: leiterbahn-cli --help\n"}),
    [](const testing::TestParamInfo<TRefusalCase>& info) { return std::string(info.param.Name); });

// ---- Help ------------------------------------------------------------------

// The options --help lists, read from its lines "  -o, --output DATEI  ..."
// and "      --unit mm|cm  ...": a value follows the name after one blank.
struct THelpOption {
  // The name without its dashes, the short letter (0 when the line shows none), and whether a
  // value follows the name.
  std::string Name;
  char Letter = 0;
  bool TakesValue = false;
};

// Reads only the two layouts, at fixed columns, the name always starting at column 8. "  -o,
// --output DATEI" gives letter o and name output; the blank after the name is at column 14 and
// column 15 holds D, so it takes a value. "      --quiet  ..." has two blanks after the name and
// so takes none. Any other line is skipped.
std::vector<THelpOption> OptionsInHelp(const std::string& help) {
  std::vector<THelpOption> options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    THelpOption option;
    std::size_t nameAt = 0;
    if (line.rfind("      --", 0) == 0) {
      nameAt = 8;
    } else if (line.size() > 8 && line.rfind("  -", 0) == 0 && line.compare(4, 4, ", --") == 0) {
      // The short letter sits at column 3, between "  -" and ", --".
      option.Letter = line[3];
      nameAt = 8;
    } else {
      continue;
    }
    // find gives npos when the name ends the line; min then takes the line's end.
    const std::size_t nameEnd = std::min(line.find(' ', nameAt), line.size());
    option.Name = line.substr(nameAt, nameEnd - nameAt);
    // One blank, then a character, marks a value; a second blank begins the gap before the
    // description.
    option.TakesValue = nameEnd + 1 < line.size() && line[nameEnd + 1] != ' ';
    options.push_back(option);
  }
  return options;
}

// Each option --help lists is one the converter knows, taking a value exactly
// when the help shows one; the machine values' options are all listed.
TEST(CliHelp, ListsEveryOptionAsTheConverterReadsIt) {
  const std::vector<THelpOption> options = OptionsInHelp(HelpText());
  // An empty list means the help's layout no longer matches the columns OptionsInHelp expects, and
  // every check below would then pass without testing anything.
  ASSERT_FALSE(options.empty());
  std::set<std::string> names;
  for (const THelpOption& option : options) {
    // insert returns false for a name met before, which catches an option listed twice.
    EXPECT_TRUE(names.insert(option.Name).second) << "listed twice: " << option.Name;
    const std::string shown = "--" + option.Name;
    const char* const fault = option.TakesValue ? " braucht einen Wert" : " nimmt keinen Wert";
    // The parser's view of each option is probed through its refusals: a value option given alone
    // must lack its value, and a flag given "=x" must refuse the value. An option the parser does
    // not know fails both checks with "unbekannte Option".
    EXPECT_EQ(UsageErrorOf({option.TakesValue ? shown : shown + "=x"}), UsageErrorText("die Option " + shown + fault));
  }
  // Every parameter key that has an option must be listed in the help; the set makes the count 0
  // or 1.
  for (const TParameterKey& key : kParameterKeys) {
    if (key.Option != nullptr) {
      EXPECT_EQ(names.count(key.Option), 1u) << key.Option;
    }
  }
}

// No other name or letter is an option: not an abbreviation, not a letter the
// help does not show.
TEST(CliHelp, TheConverterKnowsNoOptionItsHelpDoesNotList) {
  const std::vector<THelpOption> options = OptionsInHelp(HelpText());
  ASSERT_FALSE(options.empty());
  std::set<std::string> names;
  std::set<char> letters;
  for (const THelpOption& option : options) {
    names.insert(option.Name);
    // Letter 0 stands for no short form and is not collected.
    if (option.Letter != 0) letters.insert(option.Letter);
  }
  for (const std::string& name : names) {
    // Dropping the last character makes an abbreviation, such as --outpu for --output, which must
    // be refused as unknown. It is skipped when the shorter name is itself a listed option.
    const std::string cut = name.substr(0, name.size() - 1);
    if (names.count(cut) != 0) continue;
    EXPECT_EQ(UsageErrorOf({"--" + cut}), UsageErrorText("unbekannte Option: --" + cut));
  }
  // Every letter and digit alone as a short option. A listed letter that takes a value, such as
  // -o, is refused for its missing value and not as unknown, so "refused as unknown" matches "not
  // listed" in both directions.
  for (const char letter : std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    const std::string shown = std::string("-") + letter;
    // Only a refusal as unknown counts; acceptance or any other refusal means the parser knows the
    // letter.
    const bool refused = UsageErrorOf({shown}) == UsageErrorText("unbekannte Option: " + shown);
    EXPECT_EQ(refused, letters.count(letter) == 0) << shown;
  }
}

}  // namespace
}  // namespace leiterbahn::cli

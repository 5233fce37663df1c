// leiterbahn-cli: converts the BMP picture of a circuit board into a G-code
// program from the command line, writing the same bytes as the window.
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli_options.h"
#include "conversion.h"
#include "error_display.h"
#include "estimate_command.h"
#include "huge_page_memory.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitConversionFailed = 1;
constexpr int kExitUsage = 2;

void PrintLine(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fputc('\n', stream);
}

int Run(const std::vector<std::string>& arguments) {
  using namespace leiterbahn;
  using namespace leiterbahn::cli;
  TCliOptions options;
  try {
    options = ParseCliOptions(arguments);
  } catch (const EUsageError& error) {
    PrintLine(stderr, std::string("leiterbahn-cli: ") + error.what());
    PrintLine(stderr, "Mehr dazu: leiterbahn-cli --help");
    return kExitUsage;
  }
  if (options.Help) {
    std::fputs(HelpText().c_str(), stdout);
    return kExitSuccess;
  }
  if (options.Version) {
    PrintLine(stdout, "leiterbahn-cli " LEITERBAHN_VERSION);
    return kExitSuccess;
  }
  // Errors are worded as the window's error display words them.
  try {
    if (options.Estimate) {
      std::fputs(EstimateReport(options).c_str(), stdout);
      return kExitSuccess;
    }
    if (options.Info) {
      std::fputs(InfoText(options).c_str(), stdout);
      return kExitSuccess;
    }
    if (options.Replay) {
      const std::optional<TGCodeJob> job =
          options.Picture.empty() ? std::nullopt : std::optional<TGCodeJob>(LoadJob(options));
      const TCheckResult check = ReplayProgram(options, job ? &*job : nullptr);
      std::fputs(check.Text.c_str(), stdout);
      return check.Passed ? kExitSuccess : kExitConversionFailed;
    }
    const TConversion conversion = Convert(options);
    if (!options.Quiet) PrintLine(stdout, SummaryText(conversion));
    std::fputs(conversion.Check.Text.c_str(), stdout);
    return conversion.Check.Passed ? kExitSuccess : kExitConversionFailed;
  } catch (const std::bad_alloc&) {
    PrintLine(stderr, ErrorDisplayText("Nicht genügend Arbeitsspeicher"));
  } catch (const std::exception& error) {
    PrintLine(stderr, ErrorDisplayText(error.what()));
  }
  return kExitConversionFailed;
}

}  // namespace

int main(int argc, char** argv) {
  leiterbahn::InstallHugePageMemory();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Run(arguments);
}

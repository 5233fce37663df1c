// leiterbahn-cli: converts the BMP picture of a circuit board into a G-code
// program from the command line, writing the same bytes as the window.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli_options.h"
#include "conversion.h"
#include "estimate_command.h"
#include "io/file_access.h"
#include "huge_page_memory.h"
#include "io/user_texts.h"
#include "run_files.h"
#include "usage_report.h"

namespace {

void RemoveFile(int folder, const char* name) { ::unlinkat(folder, name, 0); }

// An interrupted or killed run removes its named temporary files, so the
// targets keep the files of the last complete run, and then ends as the
// signal ends a program (Ctrl-\ with its core dump). A file grown beyond the
// size limit (ulimit -f) is a write error that names the file, not a
// silent end.
extern "C" void EndOnSignal(int signal) {
  leiterbahn::VisitTemporaryFiles(&RemoveFile);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void RemoveTemporaryFilesOnSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) {
    struct sigaction action {};
    action.sa_handler = &EndOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

constexpr int kExitSuccess = 0;
constexpr int kExitConversionFailed = 1;

void PrintLine(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fputc('\n', stream);
}

int Run(const std::vector<std::string>& arguments) {
  using namespace leiterbahn;
  using namespace leiterbahn::cli;
  auto usageError = [](const EUsageError& error) {
    std::fputs(UsageReport(error).c_str(), stderr);
    return kExitUsage;
  };
  TCliOptions options;
  try {
    options = ParseCliOptions(arguments);
  } catch (const EUsageError& error) {
    return usageError(error);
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
      RefuseOneFileInTwoRoles(options);
      const std::optional<TGCodeJob> job =
          options.Picture.empty() ? std::nullopt : std::optional<TGCodeJob>(LoadJob(options));
      const TCheckResult check = ReplayProgram(options, job ? &*job : nullptr);
      std::fputs(check.Text.c_str(), stdout);
      return check.Passed ? kExitSuccess : kExitConversionFailed;
    }
    const TConversion conversion = Convert(options);
    // Standard output may be the program itself: the reports never go into it.
    std::FILE* report = conversion.ToStandardOutput ? stderr : stdout;
    if (!options.Quiet) PrintLine(report, SummaryText(conversion));
    std::fputs(conversion.Check.Text.c_str(), report);
    return conversion.Check.Passed ? kExitSuccess : kExitConversionFailed;
  } catch (const EUsageError& error) {
    return usageError(error);  // one that needs the parameter file to show (--mirror)
  } catch (const std::exception& error) {
    PrintLine(stderr, DisplayText(error));
  }
  return kExitConversionFailed;
}

}  // namespace

int main(int argc, char** argv) {
  leiterbahn::InstallHugePageMemory();
  RemoveTemporaryFilesOnSignals();
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return Run(arguments);
}

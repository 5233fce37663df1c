// Runs a built program in a folder, with its standard output and error
// caught, for the tests of the command-line converter.
//
//   TProgramRun run = RunProgram(kCliPath, {"-q", "board.bmp"}, folder.Path());
//   EXPECT_EQ(run.ExitStatus, 0);
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace leiterbahn::testing_support {

struct TProgramRun {
  int ExitStatus = -1;  // -1 when the program did not end by itself
  std::string Out;
  std::string Err;
};

// standardOutput: a file for standard output to be redirected to (as
// "> file" in a shell), read back as Out; by default one of its own.
// inChild runs in the child just before the program starts (a limit set
// with setrlimit, for instance).
inline TProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& folder, const std::string& standardOutput = {},
                              void (*inChild)() = nullptr) {
  const std::filesystem::path capture = std::filesystem::temp_directory_path() /
                                        ("leiterbahn-run-" + std::to_string(getpid()));
  std::filesystem::create_directories(capture);
  const std::string outPath = standardOutput.empty() ? (capture / "out").string() : standardOutput;
  const std::string errPath = (capture / "err").string();

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
        chdir(folder.c_str()) != 0)
      _exit(127);
    if (inChild != nullptr) inChild();
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  TProgramRun run;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.ExitStatus = WEXITSTATUS(status);
  run.Out = ReadFileBytes(outPath);
  run.Err = ReadFileBytes(errPath);
  std::error_code ignored;
  std::filesystem::remove_all(capture, ignored);
  return run;
}

}  // namespace leiterbahn::testing_support

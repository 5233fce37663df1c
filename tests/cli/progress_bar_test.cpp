// The converter's progress bar, drawn into a pseudo-terminal: with the
// measure's run alongside the writing run, it shows the run that is behind,
// so that it does not stand at 100 % while the measure still works.
#include "progress_bar.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

namespace leiterbahn::cli {
namespace {

// A terminal whose screen side the test reads.
class TPseudoTerminal {
 public:
  TPseudoTerminal() {
    int terminal = -1;
    if (openpty(&screen_, &terminal, nullptr, nullptr, nullptr) != 0) return;
    fcntl(screen_, F_SETFL, O_NONBLOCK);
    stream_ = fdopen(terminal, "w");
  }
  ~TPseudoTerminal() {
    if (stream_ != nullptr) std::fclose(stream_);
    if (screen_ >= 0) close(screen_);
  }
  std::FILE* Stream() const { return stream_; }

  // What was drawn since the last call.
  std::string Drawn() {
    std::string drawn;
    char bytes[4096];
    for (;;) {
      const ssize_t got = read(screen_, bytes, sizeof bytes);
      if (got <= 0) return drawn;
      drawn.append(bytes, static_cast<std::size_t>(got));
    }
  }

 private:
  int screen_ = -1;
  std::FILE* stream_ = nullptr;
};

// The last state of the bar in what was drawn.
std::string LastBar(const std::string& drawn) { return drawn.substr(drawn.rfind('\r') + 1); }

TEST(ProgressBar, ShowsTheRunThatIsBehind) {
  TPseudoTerminal terminal;
  ASSERT_NE(terminal.Stream(), nullptr) << "no pseudo-terminal";
  {
    TProgressBar bar(200, true, 2, terminal.Stream());
    std::thread measuring([&bar] {
      for (std::int32_t line = 1; line <= 20; ++line) bar.Show(line, 1);
    });
    for (std::int32_t line = 1; line <= 200; ++line) bar.Show(line);
    measuring.join();
    EXPECT_EQ(LastBar(terminal.Drawn()), "G-Code: [####....................................] 10 %  Zeile 20 von 200");
    bar.Show(200, 1);
    EXPECT_EQ(LastBar(terminal.Drawn()), "G-Code: [########################################] 100 %  Zeile 200 von 200");
  }
  EXPECT_EQ(terminal.Drawn(), "\r\033[K");  // dropped: the bar is removed

  // One run: its own lines.
  TProgressBar single(4, true, 1, terminal.Stream());
  single.Show(3);
  EXPECT_EQ(LastBar(terminal.Drawn()), "G-Code: [##############################..........] 75 %  Zeile 3 von 4");
}

TEST(ProgressBar, DrawsNothingWhereNotWantedOrNotATerminal) {
  TPseudoTerminal terminal;
  ASSERT_NE(terminal.Stream(), nullptr) << "no pseudo-terminal";
  {
    TProgressBar quiet(10, false, 2, terminal.Stream());
    quiet.Show(5);
    quiet.Show(5, 1);
  }
  EXPECT_EQ(terminal.Drawn(), "");

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    TProgressBar bar(10, true, 1, file);
    bar.Show(5);
  }
  EXPECT_EQ(std::ftell(file), 0);
  std::fclose(file);
}

}  // namespace
}  // namespace leiterbahn::cli

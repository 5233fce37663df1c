// The progress bar of a conversion on standard error, drawn only when
// standard error is a terminal, so that logs and pipes stay clean. It is
// redrawn only when its text changes (at most once per percent), which keeps
// its cost per picture line to a comparison.
//
// A conversion with its summary makes the program twice, the second time for
// the measure on a thread of its own; either may be the slower. Both report
// their lines, and the bar shows the line of the run furthest behind, so
// that it reaches 100 % only when the whole conversion is about done.
//
//   TProgressBar bar(job.Height, !options.Quiet, 2);
//   bar.Show(line);      // from the writing run's progress callback
//   bar.Show(line, 1);   // from the measure's run, on its thread
//   bar.Clear();         // before the summary is printed
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace leiterbahn::cli {

class TProgressBar {
 public:
  static constexpr int kMostRuns = 2;

  // Draws nothing when `wanted` is false or `out` is no terminal. `runs`
  // (1 or 2) runs report their lines.
  TProgressBar(std::int32_t lines, bool wanted, int runs = 1, std::FILE* out = stderr);
  ~TProgressBar();
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  // Run `run` is at picture line `line`; may be called from each run's own thread.
  void Show(std::int32_t line, int run = 0);
  // Removes the bar, so that what follows starts on a clean line. Called
  // once the runs have ended.
  void Clear();

 private:
  std::int32_t LineBehind() const;
  int PercentOf(std::int32_t line) const;
  void Draw(std::int32_t line, int percent);

  std::int32_t lines_;
  int runs_;
  std::FILE* out_;
  bool active_;
  std::array<std::atomic<std::int32_t>, kMostRuns> runLines_{};
  std::atomic<int> shownPercent_{-1};
  std::mutex drawing_;  // held while the bar is drawn
  bool drawn_ = false;
};

}  // namespace leiterbahn::cli

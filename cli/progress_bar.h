// The progress bar of a conversion on standard error, drawn only when
// standard error is a terminal, so that logs and pipes stay clean. It is
// redrawn only when its text changes (at most once per percent), which keeps
// its cost per picture line to a comparison.
//
//   TProgressBar bar(job.Height, !options.Quiet);
//   bar.Show(line);   // from Generate's progress callback
//   bar.Clear();      // before the summary is printed
#pragma once

#include <cstdint>

namespace leiterbahn::cli {

class TProgressBar {
 public:
  // Draws nothing when `wanted` is false or standard error is no terminal.
  TProgressBar(std::int32_t lines, bool wanted);
  ~TProgressBar();
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  void Show(std::int32_t line);
  // Removes the bar, so that what follows starts on a clean line.
  void Clear();

 private:
  std::int32_t lines_;
  bool active_;
  bool drawn_ = false;
  int shownPercent_ = -1;
};

}  // namespace leiterbahn::cli

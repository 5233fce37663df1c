/*
 * Draws a text progress bar for one or two runs that report their picture lines, possibly from
 * different threads. Each run stores its line in its own atomic slot. Show derives a percent from
 * the slowest slot and draws only when that percent differs from the last one drawn, checking
 * again under a mutex. Clear erases a drawn bar and also runs from the destructor. A bar that is
 * not wanted, has no lines, or writes to no terminal ignores every Show.
 */
#include "progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace leiterbahn::cli {

namespace {

constexpr int kBarCells = 40;

}  // namespace

// runs is clamped to 1 to kMostRuns so that no slot past runLines_ is ever used; requiring lines >
// 0 for active_ also keeps PercentOf from dividing by zero.
TProgressBar::TProgressBar(std::int32_t lines, bool wanted, int runs, std::FILE* out)
    : lines_(lines),
      runs_(std::clamp(runs, 1, kMostRuns)),
      out_(out),
      active_(wanted && lines > 0 && isatty(fileno(out)) == 1) {}

TProgressBar::~TProgressBar() { Clear(); }

std::int32_t TProgressBar::LineBehind() const {
  // Slots start at 0, so the bar stays at 0 % until every run has reported.
  std::int32_t behind = runLines_[0].load(std::memory_order_relaxed);
  for (int run = 1; run < runs_; ++run)
    behind = std::min(behind, runLines_[static_cast<std::size_t>(run)].load(std::memory_order_relaxed));
  return behind;
}

int TProgressBar::PercentOf(std::int32_t line) const {
  return static_cast<int>(static_cast<std::int64_t>(line) * 100 / lines_);
}

void TProgressBar::Show(std::int32_t line, int run) {
  if (!active_ || run < 0 || run >= runs_) return;
  runLines_[static_cast<std::size_t>(run)].store(line, std::memory_order_relaxed);
  // A quick check without the lock; shownPercent_ starts at -1, so the first call on an active bar
  // always goes on to draw.
  if (PercentOf(LineBehind()) == shownPercent_.load(std::memory_order_relaxed)) return;
  // Taken anew under the lock: the other run may have drawn meanwhile, and
  // the bar never goes back to an older line.
  const std::lock_guard<std::mutex> lock(drawing_);
  const std::int32_t behind = LineBehind();
  const int percent = PercentOf(behind);
  if (percent == shownPercent_.load(std::memory_order_relaxed)) return;
  shownPercent_.store(percent, std::memory_order_relaxed);
  Draw(behind, percent);
}

void TProgressBar::Draw(std::int32_t line, int percent) {
  // For example, 37 % fills 37 * 40 / 100 = 14 of the 40 cells.
  const int filled = percent * kBarCells / 100;
  std::string text = "\rG-Code: [";
  text.append(static_cast<std::size_t>(filled), '#');
  text.append(static_cast<std::size_t>(kBarCells - filled), '.');
  text += "] " + std::to_string(percent) + " %  Zeile " + std::to_string(line) + " von " + std::to_string(lines_);
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
  drawn_ = true;
}

void TProgressBar::Clear() {
  const std::lock_guard<std::mutex> lock(drawing_);
  // Without an earlier Draw nothing is written, so output that is not a terminal never receives
  // the escape sequence.
  if (!drawn_) return;
  // Carriage return, erase to the end of the line.
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
  drawn_ = false;
}

}  // namespace leiterbahn::cli

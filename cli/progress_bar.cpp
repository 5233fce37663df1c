#include "progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace leiterbahn::cli {

namespace {
constexpr int kBarCells = 40;
}  // namespace

TProgressBar::TProgressBar(std::int32_t lines, bool wanted)
    : lines_(lines), active_(wanted && lines > 0 && isatty(STDERR_FILENO) == 1) {}

TProgressBar::~TProgressBar() { Clear(); }

void TProgressBar::Show(std::int32_t line) {
  if (!active_) return;
  const int percent = static_cast<int>(static_cast<std::int64_t>(line) * 100 / lines_);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  const int filled = percent * kBarCells / 100;
  std::string text = "\rG-Code: [";
  text.append(static_cast<std::size_t>(filled), '#');
  text.append(static_cast<std::size_t>(kBarCells - filled), '.');
  text += "] " + std::to_string(percent) + " %  Zeile " + std::to_string(line) + " von " + std::to_string(lines_);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
}

void TProgressBar::Clear() {
  if (!drawn_) return;
  // Carriage return, erase to the end of the line.
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace leiterbahn::cli

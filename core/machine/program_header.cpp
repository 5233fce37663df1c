/*
 * Tells a program's controller from its opening lines by testing them against the mark of each
 * controller profile. Marks that ask for two lines are tried before marks that ask for one, so a
 * more specific profile wins over one sharing its first line.
 */
#include "machine/program_header.h"

#include <vector>

namespace leiterbahn {

namespace {

// Blank lines, including the empty one between CR and LF, are skipped and not counted toward
// kHeaderLines; a last line without an end is still kept.
std::vector<std::string_view> FirstLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty() && lines.size() < kHeaderLines) {
    const std::size_t end = bytes.find_first_of("\r\n");
    const std::string_view line = bytes.substr(0, end);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

std::size_t LinesAsked(const TProgramHeaderMark& mark) {
  return (mark.FirstLine.empty() ? 0 : 1) + (mark.LaterLine.empty() ? 0 : 1);
}

bool Matches(const TProgramHeaderMark& mark, const std::vector<std::string_view>& lines) {
  // FirstLine must begin the first non-blank line, while LaterLine may begin any collected line,
  // the first included.
  if (!mark.FirstLine.empty() && (lines.empty() || !lines.front().starts_with(mark.FirstLine))) return false;
  if (mark.LaterLine.empty()) return true;
  for (const std::string_view line : lines)
    if (line.starts_with(mark.LaterLine)) return true;
  return false;
}

}  // namespace

std::optional<TController> ControllerOfHeader(std::string_view firstBytes) {
  const std::vector<std::string_view> lines = FirstLines(firstBytes);
  // A mark with neither line asks for none and is never tried, so it cannot match every program.
  for (std::size_t asked = 2; asked > 0; --asked)
    for (const TControllerProfile& profile : kControllerProfiles)
      if (LinesAsked(profile.Mark) == asked && Matches(profile.Mark, lines)) return profile.Controller;
  return std::nullopt;
}

}  // namespace leiterbahn

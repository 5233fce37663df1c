#include "machine/program_header.h"

#include <vector>

namespace leiterbahn {

namespace {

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

bool Matches(const TProgramHeaderMark& mark, const std::vector<std::string_view>& lines) {
  if (!mark.FirstLine.empty() && (lines.empty() || !lines.front().starts_with(mark.FirstLine))) return false;
  if (mark.LaterLine.empty()) return true;
  for (const std::string_view line : lines)
    if (line.starts_with(mark.LaterLine)) return true;
  return false;
}

}  // namespace

std::optional<TController> ControllerOfHeader(std::string_view firstBytes) {
  const std::vector<std::string_view> lines = FirstLines(firstBytes);
  for (const TProgramHeaderMark& mark : kProgramHeaderMarks)
    if (Matches(mark, lines)) return mark.Controller;
  return std::nullopt;
}

}  // namespace leiterbahn

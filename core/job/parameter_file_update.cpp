/*
 * Rewrites the parameter file's bytes so that only the changed values differ. UpdatedParameterText
 * cuts the data at the first Ctrl-Z, splits it into lines that keep their own ends, and for each
 * key whose wanted value differs from the read one rewrites the last line for which
 * ParameterKeyValue finds the key, or appends a new line. The bytes from the Ctrl-Z on are added
 * back unchanged. UpdateParameterFile reads the whole file, calls it and writes only when the text
 * changed or the file was empty or missing.
 */
#include "job/parameter_file_update.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "io/file_access.h"
#include "io/user_texts.h"

namespace leiterbahn {

namespace {

// Everything from the first Ctrl-Z on is copied after the rewritten lines byte for byte and is
// never searched for keys.
constexpr char kEndOfData = '\x1A';  // Ctrl-Z: the reader stops there
// The reader's limit, so that a file it would refuse is not rewritten.
constexpr std::size_t kMaxParameterFileBytes = 1024 * 1024;

// One line of the file: its text and its end ("\r\n", "\n" or none).
struct TFileLine {
  std::string Text;
  // Empty only for a last line that ends the data without a line end.
  std::string End;
};

// Joining each Text and End gives the data back exactly: "a\r\nb" gives {"a", "\r\n"} and {"b",
// ""}, "a\n" gives one line and no empty one after it, and empty data gives no lines.
std::vector<TFileLine> SplitLines(std::string_view data) {
  std::vector<TFileLine> lines;
  std::size_t begin = 0;
  while (begin < data.size()) {
    const std::size_t newline = data.find('\n', begin);
    if (newline == std::string_view::npos) {
      lines.push_back({std::string(data.substr(begin)), ""});
      break;
    }
    // The check keeps newline - 1 from reaching before the line's start, as for data that begins
    // with "\n".
    const bool crlf = newline > begin && data[newline - 1] == '\r';
    const std::size_t textEnd = crlf ? newline - 1 : newline;
    lines.push_back({std::string(data.substr(begin, textEnd - begin)), crlf ? "\r\n" : "\n"});
    begin = newline + 1;
  }
  return lines;
}

// The line as the reader sees it: a CR not followed by LF is dropped.
std::string ReadAs(const std::string& text) {
  std::string line;
  for (const char c : text)
    if (c != '\r') line += c;
  return line;
}

// The file's own line end: its first one, CR LF for a file without any.
std::string LineEndOf(const std::vector<TFileLine>& lines) {
  for (const TFileLine& line : lines)
    if (!line.End.empty()) return line.End;
  return "\r\n";
}

// A classic key keeps everything up to the second character after the first ":", whatever that
// character is, so "X-Offset: 5" with "7" gives "X-Offset: 7". A line that ends at the ":" gets a
// blank added. A later key keeps the text up to the key's end, and an empty value leaves the key
// alone on the line.
std::string WithValue(const std::string& line, std::size_t keyIndex, const std::string& value) {
  if (keyIndex < kClassicKeyCount) {
    // The value starts at the second character after the first ":".
    const std::size_t colon = line.find(':');
    if (colon + 2 <= line.size()) return line.substr(0, colon + 2) + value;
    return line.substr(0, colon + 1) + " " + value;
  }
  const std::string_view key = kParameterKeys[keyIndex].Key;
  const std::size_t at = line.find(key);
  return line.substr(0, at + key.size()) + (value.empty() ? "" : " " + value);
}

// The last such line is taken because the reader lets a later line win. Earlier lines setting the
// key stay untouched.
std::optional<std::size_t> LastLineSetting(const std::vector<TFileLine>& lines, std::size_t keyIndex) {
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (ParameterKeyValue(ReadAs(lines[i].Text), keyIndex)) last = i;
  return last;
}

// A missing file reads as empty. The size is checked after each 64 KiB chunk, so a file over the
// reader's 1 MiB limit throws before it can be rewritten.
std::string ReadWholeFile(const std::string& path) {
  std::error_code missing;
  if (!std::filesystem::exists(path, missing)) return {};
  TOpenFile file = TOpenFile::ForReading(path);
  std::string bytes;
  char chunk[64 * 1024];
  while (const std::size_t got = file.Read(chunk, sizeof chunk)) {
    bytes.append(chunk, got);
    if (bytes.size() > kMaxParameterFileBytes)
      throw EParameterFileError(ParameterFileTooLargeText(path, 1, kMaxParameterFileBytes));
  }
  file.Close();
  return bytes;
}

}  // namespace

std::string UpdatedParameterText(std::string_view bytes, const TParameterFields& read,
                                 const TParameterFields& wanted) {
  const std::size_t endOfData = std::min(bytes.find(kEndOfData), bytes.size());
  std::vector<TFileLine> lines = SplitLines(bytes.substr(0, endOfData));
  const std::string lineEnd = LineEndOf(lines);
  for (std::size_t k = 0; k < kParameterKeys.size(); ++k) {
    const std::string& value = wanted.*kParameterKeys[k].Field;
    // An unchanged value leaves its lines as they are, even where another line sets it too.
    if (value == read.*kParameterKeys[k].Field) continue;
    if (const std::optional<std::size_t> at = LastLineSetting(lines, k)) {
      lines[*at].Text = WithValue(ReadAs(lines[*at].Text), k, value);
      continue;
    }
    // An emptied value with no line to change needs no new line.
    if (value.empty()) continue;
    // Without this, the new line would run on from a last line that has no line end.
    if (!lines.empty() && lines.back().End.empty()) lines.back().End = lineEnd;
    lines.push_back({std::string(kParameterKeys[k].Key) + " " + value, lineEnd});
  }
  std::string text;
  for (const TFileLine& line : lines) text += line.Text + line.End;
  return text.append(bytes.substr(endOfData));
}

void UpdateParameterFile(const std::string& path, const TParameterFields& read, const TParameterFields& wanted) {
  const std::string bytes = ReadWholeFile(path);
  const std::string updated = UpdatedParameterText(bytes, read, wanted);
  // A missing or empty file is written even when the text stays empty, so the file exists
  // afterwards.
  if (updated == bytes && !bytes.empty()) return;
  TOpenFile file = TOpenFile::ForWriting(path, TWriteMode::ReplaceWhenComplete);
  file.Write(updated.data(), updated.size());
  file.Close();
}

}  // namespace leiterbahn

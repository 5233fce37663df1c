// libFuzzer target: any bytes as a parameter file. Each field must hold the
// value of the last line that carries its key (anywhere for the classic
// keys, at the start for the later ones), with the lines split by a plain
// reference of the text-file rules (Ctrl-Z ends the data, LF, CR alone and
// CR LF end a line).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "job/parameter_file.h"

namespace {

std::vector<std::string> ReferenceLines(std::string data) {
  data = data.substr(0, data.find('\x1A'));
  std::vector<std::string> lines;
  std::string line;
  bool afterCr = false;
  for (char c : data) {
    const bool lineFeedOfCrLf = afterCr && c == '\n';
    afterCr = false;
    if (lineFeedOfCrLf) continue;
    if (c == '\n' || c == '\r') {
      lines.push_back(line);
      line.clear();
      afterCr = c == '\r';
    } else {
      line += c;
    }
  }
  // A last line without its end counts.
  if (!data.empty() && data.back() != '\n' && data.back() != '\r') lines.push_back(line);
  return lines;
}

// A key added later: the line is a byte order mark, blanks, the key and a
// value with blanks around it.
std::optional<std::string> LaterKeyReference(std::string line, const std::string& key) {
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  std::size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (line.compare(at, key.size(), key) != 0) return std::nullopt;
  std::string value = line.substr(at + key.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
  return value;
}

const std::string& TemporaryPath() {
  static const std::string path = "/tmp/leiterbahn-fuzz-" + std::to_string(::getpid()) + ".ini";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace leiterbahn;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* file = std::fopen(TemporaryPath().c_str(), "wb");
  if (file == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);

  TParameterFields fields;
  ReadParameterFile(fields, TemporaryPath());
  TParameterFields expected;
  for (const std::string& line : ReferenceLines(bytes)) {
    for (std::size_t k = 0; k < kParameterKeys.size(); ++k) {
      const TParameterKey& key = kParameterKeys[k];
      if (k < kClassicKeyCount) {
        if (line.find(key.Key) != std::string::npos) expected.*key.Field = ParameterLineValue(line);
      } else if (std::optional<std::string> value = LaterKeyReference(line, key.Key)) {
        expected.*key.Field = *value;
      }
    }
  }
  if (!(fields == expected)) std::abort();
  return 0;
}

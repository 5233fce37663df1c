// libFuzzer target: any bytes as a parameter file. Each field must hold the
// value of the last line that carries its key, with the lines split by a
// plain reference of the text-file rules (Ctrl-Z ends the data, LF ends a
// line, every CR is dropped).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "job/parameter_file.h"

namespace {

std::vector<std::string> ReferenceLines(std::string data) {
  data = data.substr(0, data.find('\x1A'));
  std::vector<std::string> lines;
  std::string line;
  for (char c : data) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // A last line without its end counts, also one that held only CRs.
  if (!data.empty() && data.back() != '\n') lines.push_back(line);
  return lines;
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
  for (const std::string& line : ReferenceLines(bytes))
    for (const TParameterKey& key : kParameterKeys)
      if (line.find(key.Key) != std::string::npos) expected.*key.Field = ParameterLineValue(line);
  if (!(fields == expected)) std::abort();
  return 0;
}

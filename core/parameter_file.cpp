#include "parameter_file.h"

#include "text_file.h"

namespace leiterbahn {

std::string ParameterLineValue(const std::string& line) {
  const std::size_t colon = line.find(':');
  // The character right after the colon is skipped, whatever it is.
  if (colon == std::string::npos || colon + 2 > line.size()) return {};
  return line.substr(colon + 2);
}

void ReadParameterFile(TParameterFields& fields, const std::string& path) {
  fields = TParameterFields{};
  TTextFileReader in(path);
  std::string line;
  while (in.ReadLine(line)) {
    for (const TParameterKey& key : kParameterKeys) {
      if (line.find(key.Key) != std::string::npos) fields.*key.Field = ParameterLineValue(line);
    }
  }
}

}  // namespace leiterbahn

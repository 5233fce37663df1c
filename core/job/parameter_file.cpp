#include "job/parameter_file.h"

#include <cstdint>

#include "io/text_file.h"
#include "io/user_texts.h"

namespace leiterbahn {

namespace {

// A parameter file is a page of text; these bounds keep a wrong file (a link
// to /dev/zero, a line of a hundred megabytes) from costing memory and from
// putting megabytes of one value into every line of a program.
constexpr std::uint64_t kMaxParameterFileBytes = 1024 * 1024;
constexpr std::uint64_t kMaxParameterValueBytes = 4 * 1024;

}  // namespace

std::string ParameterLineValue(const std::string& line) {
  const std::size_t colon = line.find(':');
  // The character right after the colon is skipped, whatever it is.
  if (colon == std::string::npos || colon + 2 > line.size()) return {};
  return line.substr(colon + 2);
}

void ReadParameterFile(TParameterFields& fields, const std::string& path) {
  fields = TParameterFields{};
  TTextFileReader in(path, kMaxParameterFileBytes);
  std::string line;
  std::uint64_t lineNumber = 0;
  while (in.ReadLine(line)) {
    ++lineNumber;
    for (const TParameterKey& key : kParameterKeys) {
      if (line.find(key.Key) == std::string::npos) continue;
      std::string value = ParameterLineValue(line);
      if (value.size() > kMaxParameterValueBytes)
        throw EParameterFileError(ParameterValueTooLongText(path, lineNumber, kMaxParameterValueBytes));
      fields.*key.Field = std::move(value);
    }
  }
  if (in.OverLimit())
    throw EParameterFileError(ParameterFileTooLargeText(path, lineNumber + 1, kMaxParameterFileBytes));
}

}  // namespace leiterbahn

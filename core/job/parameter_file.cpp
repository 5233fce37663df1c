#include "job/parameter_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "io/text_file.h"
#include "io/user_texts.h"

namespace leiterbahn {

namespace {

// A parameter file is a page of text; these bounds keep a wrong file (a link
// to /dev/zero, a line of a hundred megabytes) from costing memory and from
// putting megabytes of one value into every line of a program.
constexpr std::uint64_t kMaxParameterFileBytes = 1024 * 1024;
constexpr std::uint64_t kMaxParameterValueBytes = 4 * 1024;

static_assert(std::string_view(kParameterKeys[kClassicKeyCount - 1].Key) == "Default Acceleration:");

constexpr std::string_view kBlanks = " \t";
// Editors that save UTF-8 may put its byte order mark before the first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view TrimmedBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// How many bytes of the line's start spell the key, or nothing. A key's
// umlaut (UTF-8, C3 xx) matches its Latin-1 byte (xx + 40) as well, so that
// "Frästiefe:" is found in a file of either encoding.
std::optional<std::size_t> KeyPrefixLength(std::string_view line, std::string_view key) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < key.size(); ++k) {
    if (at < line.size() && line[at] == key[k]) {
      ++at;
      continue;
    }
    const bool umlaut = static_cast<unsigned char>(key[k]) == 0xC3 && k + 1 < key.size();
    if (!umlaut || at >= line.size() ||
        static_cast<unsigned char>(line[at]) != static_cast<unsigned char>(key[k + 1]) + 0x40)
      return std::nullopt;
    ++at;
    ++k;
  }
  return at;
}

// A key added later counts at the start of the line only, so that a comment
// that names it ("; Steuerung: grbl") sets nothing.
std::optional<std::string> LaterKeyValue(std::string_view line, std::string_view key) {
  if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
  const std::optional<std::size_t> length = KeyPrefixLength(line, key);
  if (!length) return std::nullopt;
  return std::string(TrimmedBlanks(line.substr(*length)));
}

std::optional<std::string> KeyValue(const std::string& line, std::size_t keyIndex) {
  const char* key = kParameterKeys[keyIndex].Key;
  if (keyIndex >= kClassicKeyCount) return LaterKeyValue(line, key);
  if (line.find(key) == std::string::npos) return std::nullopt;
  return ParameterLineValue(line);
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Texts longer than any key by more than this are never near one.
constexpr std::size_t kMaxNearDistance = 2;
constexpr std::size_t kLongestNearText = 64;

// The edit distance of a and b (insert, delete, replace one character),
// case ignored; the short texts involved allow the plain table.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::size_t row[kLongestNearText + 1];
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const std::size_t replace = diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, replace});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string WithoutBlanksLowered(std::string_view text) {
  std::string letters;
  for (const char c : text)
    if (kBlanks.find(c) == std::string_view::npos) letters += Lower(c);
  return letters;
}

// The key whose name the text before the line's first ":" comes nearest,
// within two letters or but for case and blanks; nullptr for none.
const char* ResembledKey(const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return nullptr;
  const std::string_view name = TrimmedBlanks(std::string_view(line).substr(0, colon));
  if (name.empty() || name.front() == ';' || name.front() == '#' || name.size() > kLongestNearText) return nullptr;
  const std::string letters = WithoutBlanksLowered(name);
  const char* nearest = nullptr;
  std::size_t nearestDistance = kMaxNearDistance + 1;
  for (const TParameterKey& key : kParameterKeys) {
    const std::string_view keyName = std::string_view(key.Key).substr(0, std::string_view(key.Key).size() - 1);
    if (letters == WithoutBlanksLowered(keyName)) return key.Key;
    if (std::max(name.size(), keyName.size()) - std::min(name.size(), keyName.size()) > kMaxNearDistance) continue;
    const std::size_t distance = EditDistance(name, keyName);
    if (distance < nearestDistance) {
      nearest = key.Key;
      nearestDistance = distance;
    }
  }
  return nearest;
}

// A pipe or a device would hold the reader at its opening or give no end.
void RefuseAnythingButARegularFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw EInOutError(kFileAccessDenied);
}

}  // namespace

std::string ParameterLineValue(const std::string& line) {
  const std::size_t colon = line.find(':');
  // The character right after the colon is skipped, whatever it is.
  if (colon == std::string::npos || colon + 2 > line.size()) return {};
  return line.substr(colon + 2);
}

std::vector<TParameterLineWarning> ReadParameterFile(TParameterFields& fields, const std::string& path,
                                                     TParameterFileKinds kinds) {
  fields = TParameterFields{};
  if (kinds == TParameterFileKinds::RegularFileOnly) RefuseAnythingButARegularFile(path);
  TTextFileReader in(path, kMaxParameterFileBytes);
  std::vector<TParameterLineWarning> warnings;
  std::string line;
  std::uint64_t lineNumber = 0;
  while (in.ReadLine(line)) {
    ++lineNumber;
    bool anyKey = false;
    for (std::size_t k = 0; k < kParameterKeys.size(); ++k) {
      std::optional<std::string> value = KeyValue(line, k);
      if (!value) continue;
      anyKey = true;
      if (value->size() > kMaxParameterValueBytes)
        throw EParameterFileError(ParameterValueTooLongText(path, lineNumber, kMaxParameterValueBytes));
      fields.*kParameterKeys[k].Field = std::move(*value);
    }
    if (anyKey) continue;
    if (const char* key = ResembledKey(line)) warnings.push_back({lineNumber, line, key});
  }
  if (in.OverLimit())
    throw EParameterFileError(ParameterFileTooLargeText(path, lineNumber + 1, kMaxParameterFileBytes));
  return warnings;
}

}  // namespace leiterbahn

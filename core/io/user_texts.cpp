#include "io/user_texts.h"

#include <new>

#include "io/error_display.h"

namespace leiterbahn {

namespace {

// 1048576 -> "1 MiB", 4096 -> "4 KiB", other sizes in bytes.
std::string SizeText(std::uint64_t bytes) {
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " Bytes";
}

std::string ParameterLinePlace(const std::string& path, std::uint64_t line) {
  return "Parameterdatei " + path + ", Zeile " + std::to_string(line);
}

}  // namespace

std::string DisplayText(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return ErrorDisplayText(kOutOfMemoryText);
  return ErrorDisplayText(error.what());
}

std::string SameFileText(const char* roleA, const std::string& a, const char* roleB, const std::string& b) {
  return "Nicht ausgeführt: " + std::string(roleA) + " " + a + " und " + roleB + " " + b + " sind dieselbe Datei";
}

std::string PictureNotSavedText(const std::string& path, const std::string& reason) {
  return "Das Bild kann nicht als " + path + " gespeichert werden: " + reason;
}

std::string ParameterFileTooLargeText(const std::string& path, std::uint64_t line, std::uint64_t limitBytes) {
  return ParameterLinePlace(path, line) + ": die Datei ist größer als " + SizeText(limitBytes);
}

std::string ParameterValueTooLongText(const std::string& path, std::uint64_t line, std::uint64_t limitBytes) {
  return ParameterLinePlace(path, line) + ": der Wert ist länger als " + SizeText(limitBytes);
}

std::string ParameterLineIgnoredText(const std::string& path, std::uint64_t line, const std::string& text,
                                     const std::string& key) {
  return ParameterLinePlace(path, line) + ": \"" + text +
         "\" setzt keinen Wert und wird übergangen; gemeint ist wohl \"" + key + "\"";
}

}  // namespace leiterbahn

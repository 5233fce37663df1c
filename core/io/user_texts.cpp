/*
 * Builds the German texts shown to the user from fixed phrases, paths, picture sizes, byte limits
 * and errno values. Private helpers word the shared parts: a size in MiB, KiB or bytes, a role
 * capitalized at a sentence start, and a place in a parameter file. The public builders join these
 * parts. DisplayText passes any exception through ErrorDisplayText and uses its own wording in
 * place of a std::bad_alloc's message.
 */
#include "io/user_texts.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "io/error_display.h"

namespace leiterbahn {

namespace {

// 1048576 -> "1 MiB", 4096 -> "4 KiB", other sizes in bytes.
std::string SizeText(std::uint64_t bytes) {
  // MiB is tested first, so 1048576 reads "1 MiB" and not "1024 KiB". 3072 reads "3 KiB", 1536
  // reads "1536 Bytes", and 0 passes the first test and reads "0 MiB".
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " Bytes";
}

// "die G-Code-Datei" -> "Die G-Code-Datei": a role that begins a sentence.
std::string AtSentenceStart(const char* role) {
  std::string text(role);
  // Only an ASCII lowercase first letter is raised; a role that starts with any other byte, or an
  // empty one, stays as it is. role must not be null.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string ParameterLinePlace(const std::string& path, std::uint64_t line) {
  return "Parameterdatei " + path + ", Zeile " + std::to_string(line);
}

std::string PictureSizeText(std::int32_t width, std::int32_t height) {
  return std::to_string(width) + " × " + std::to_string(height) + " Pixel";
}

std::string SystemReason(int error) {
  switch (error) {
    case ENOENT: return "Das System kann die angegebene Datei nicht finden";
    case ENOTDIR: return "Das System kann den angegebenen Pfad nicht finden";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case EISDIR: return "Der Name bezeichnet einen Ordner, keine Datei";
    case EMFILE:
    case ENFILE: return "Zu viele geöffnete Dateien";
    case ENAMETOOLONG: return "Der Dateiname ist zu lang";
    // Codes not listed here fall back to std::strerror, whose wording comes from the C library
    // rather than from these German texts.
    default: return std::strerror(error);
  }
}

}  // namespace

std::string FileNotOpenedText(const std::string& fullPath, int systemError) {
  return "Datei " + fullPath + " kann nicht geöffnet werden. " + SystemReason(systemError);
}

std::string PictureTooLargeText(std::int32_t width, std::int32_t height, std::int64_t maxPixels) {
  return "Das Bild ist zu groß: " + PictureSizeText(width, height) + " (höchstens " + std::to_string(maxPixels) +
         " Pixel)";
}

std::string PictureSideTooLongText(std::int32_t width, std::int32_t height, std::int32_t maxSide) {
  return "Das Bild ist zu groß: " + PictureSizeText(width, height) + " (höchstens " + std::to_string(maxSide) +
         " Pixel breit und hoch)";
}

std::string PictureOutOfMemoryText(std::int32_t width, std::int32_t height) {
  return "Nicht genügend Arbeitsspeicher für das Bild (" + PictureSizeText(width, height) + ")";
}

std::string OutOfMemoryReadingText(const std::string& name) {
  return "Nicht genügend Arbeitsspeicher, um die Datei " + name + " zu lesen";
}

std::string DisplayText(const std::exception& error) {
  // dynamic_cast also matches types derived from std::bad_alloc, such as
  // std::bad_array_new_length.
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return ErrorDisplayText(kOutOfMemoryText);
  return ErrorDisplayText(error.what());
}

std::string SameFileText(const char* roleA, const std::string& a, const char* roleB, const std::string& b) {
  // The roles go in unchanged in the middle of the sentence, so they stay lowercase, unlike in
  // FileNotWrittenText and FileNotReadText, where the role starts the sentence.
  return "Nicht ausgeführt: " + std::string(roleA) + " " + a + " und " + roleB + " " + b + " sind dieselbe Datei";
}

std::string FileNotWrittenText(const char* role, const std::string& path, const std::string& reason) {
  return AtSentenceStart(role) + " " + path + " lässt sich nicht schreiben: " + reason;
}

std::string FileNotReadText(const char* role, const std::string& path, const std::string& reason) {
  return AtSentenceStart(role) + " " + path + " lässt sich nicht lesen: " + reason;
}

std::string PictureNotSavedText(const std::string& path, const std::string& reason) {
  return "Das Bild kann nicht als " + path + " gespeichert werden: " + reason;
}

std::string ParameterFileTooLargeText(const std::string& path, std::uint64_t line, std::uint64_t limitBytes) {
  // The limit is worded by SizeText, so 1048576 bytes reads "größer als 1 MiB".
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

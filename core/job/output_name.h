// The window's name for the G-code file of a chosen picture: the picture's
// folder, the file name up to its first ".", and ".gcode". Only the file name
// is cut, so a dot in a folder name ("Platinen v1.2", ".local") keeps the
// output beside the picture.
//
//   OutputNameFor("/home/a/Platinen v1.2/top.bmp") -> "/home/a/Platinen v1.2/top.gcode"
//   OutputNameFor("/daten/Platine")                -> "/daten/Platine.gcode"
#pragma once

#include <string>
#include <string_view>

namespace leiterbahn {

#ifdef _WIN32
inline constexpr std::string_view kFolderSeparators = "\\/";
#else
inline constexpr std::string_view kFolderSeparators = "/";
#endif

inline std::string OutputNameFor(std::string_view pictureName) {
  const std::size_t lastSeparator = pictureName.find_last_of(kFolderSeparators);
  const std::size_t fileNameStart = lastSeparator == std::string_view::npos ? 0 : lastSeparator + 1;
  const std::size_t firstDot = pictureName.find('.', fileNameStart);
  return std::string(pictureName.substr(0, firstDot)) + ".gcode";
}

}  // namespace leiterbahn

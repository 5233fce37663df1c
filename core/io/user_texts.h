// The texts the program shows its user about files, limits and memory,
// worded once for both front ends, and DisplayText: how any error reaches
// the user, in the window's error box and on the converter's standard error
// alike (out of memory reads the same in both).
//
//   try { ... } catch (const std::exception& error) {
//     std::fputs((DisplayText(error) + "\n").c_str(), stderr);   // "File not found."
//   }
//   SameFileText("die G-Code-Datei", "x.gcode", "das Bild", "x.gcode")
//     -> "Nicht ausgeführt: die G-Code-Datei x.gcode und das Bild x.gcode sind dieselbe Datei"
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace leiterbahn {

inline constexpr const char* kOutOfMemoryText = "Nicht genügend Arbeitsspeicher";

// The message of an error as the user sees it: the message with ErrorDisplayText's
// "." rule; std::bad_alloc, whose message is the library's, reads kOutOfMemoryText.
std::string DisplayText(const std::exception& error);

// What a file is to the run, for texts that name it: "die G-Code-Datei",
// "das gespeicherte Bild", "das Bild", "die Parameterdatei", "die
// Rückzeichnung" (the back-plot's PNG file), "das Programm" (a program read
// by --replay).
inline constexpr const char* kRoleProgram = "die G-Code-Datei";
inline constexpr const char* kRoleSavedPicture = "das gespeicherte Bild";
inline constexpr const char* kRolePicture = "das Bild";
inline constexpr const char* kRoleParameterFile = "die Parameterdatei";
inline constexpr const char* kRoleBackplot = "die Rückzeichnung";
inline constexpr const char* kRoleReplayedProgram = "das Programm";

// The picture reader's texts. A picture's size reads "640 × 480 Pixel".
inline constexpr const char* kStreamReadErrorText = "Stream-Lesefehler";
inline constexpr const char* kInvalidBitmapText = "Bitmap ist ungültig";
// "Datei %s kann nicht geöffnet werden. %s": the full path and the system's
// reason for systemError (an errno value).
std::string FileNotOpenedText(const std::string& fullPath, int systemError);
// More than maxPixels pixels, or a side longer than maxSide.
std::string PictureTooLargeText(std::int32_t width, std::int32_t height, std::int64_t maxPixels);
std::string PictureSideTooLongText(std::int32_t width, std::int32_t height, std::int32_t maxSide);
// The pixels of a picture could not be had; then memory to read the file name.
std::string PictureOutOfMemoryText(std::int32_t width, std::int32_t height);
std::string OutOfMemoryReadingText(const std::string& name);

// Two files of one run that are one file on the disk.
std::string SameFileText(const char* roleA, const std::string& a, const char* roleB, const std::string& b);

// A file of the run that cannot be written or read; reason is the file
// error's text:
//   FileNotWrittenText(kRoleProgram, "board.gcode", "I/O error 112")
//     -> "Die G-Code-Datei board.gcode lässt sich nicht schreiben: I/O error 112"
std::string FileNotWrittenText(const char* role, const std::string& path, const std::string& reason);
std::string FileNotReadText(const char* role, const std::string& path, const std::string& reason);


// A picture that cannot be saved; reason is the file error's text.
std::string PictureNotSavedText(const std::string& path, const std::string& reason);

// The limits of a parameter file, with its name and the line (from 1).
std::string ParameterFileTooLargeText(const std::string& path, std::uint64_t line, std::uint64_t limitBytes);
std::string ParameterValueTooLongText(const std::string& path, std::uint64_t line, std::uint64_t limitBytes);
// A line that sets nothing but resembles the key: it is ignored.
std::string ParameterLineIgnoredText(const std::string& path, std::uint64_t line, const std::string& text,
                                     const std::string& key);

}  // namespace leiterbahn

// Whether two names denote one file: the same path, another spelling of it
// ("./a/../board.bmp"), or a link to it. Used to refuse a run that would
// write its output over one of its own inputs.
//
//   IsSameFile("board.bmp", "./board.bmp")   -> true
//   IsSameFile("board.bmp", "missing.gcode") -> false (a missing file is no other file)
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace leiterbahn {

inline bool IsSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error);
  return !error && same;
}

}  // namespace leiterbahn

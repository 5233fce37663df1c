// A program made in memory rather than in a file, for tests that replay
// thousands of them.
//
//   const std::string program = testing_support::ProgramInMemory(job);
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "raster/gcode_generator.h"
#include "raster/program_output.h"

namespace leiterbahn::testing_support {

inline std::string ProgramInMemory(const TGCodeJob& job) {
  std::string text;
  Generate(job, nullptr, nullptr, [&text] { return std::make_unique<TTextOutput>(text); });
  return text;
}

}  // namespace leiterbahn::testing_support

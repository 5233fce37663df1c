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

class TTextOutput final : public TProgramOutput {
 public:
  explicit TTextOutput(std::string& text) : text_(text) {}
  void Write(std::string_view bytes) override { text_.append(bytes); }
  void WriteFormLine(const TLineForm&, std::string_view line, double, double) override { text_.append(line); }

 private:
  std::string& text_;
};

inline std::string ProgramInMemory(const TGCodeJob& job) {
  std::string text;
  Generate(job, nullptr, nullptr, [&text] { return std::make_unique<TTextOutput>(text); });
  return text;
}

}  // namespace leiterbahn::testing_support

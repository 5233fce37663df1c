// Writes the seed corpora of the fuzz targets from the test fixtures:
//   make_corpus <folder>    -> <folder>/bmp_reader/*.bmp
#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/bmp_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_corpus <folder>\n";
    return 2;
  }
  const std::filesystem::path bmp = std::filesystem::path(argv[1]) / "bmp_reader";
  std::filesystem::create_directories(bmp);
  for (const auto& [name, bytes] : leiterbahn::testing_support::SampleBmpFiles()) {
    std::ofstream out(bmp / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}

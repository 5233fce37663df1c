// Writes the seed corpora of the fuzz targets from the test fixtures:
//   make_corpus <folder>    -> <folder>/<target>/...
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/bmp_fixtures.h"

namespace {

void Write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Eight bytes of the double, then a byte for decimals and separator.
std::string FixedInput(double value, unsigned char decimalsAndSeparator) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes + static_cast<char>(decimalsAndSeparator);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_corpus <folder>\n";
    return 2;
  }
  const std::filesystem::path root(argv[1]);
  for (const auto& [name, bytes] : leiterbahn::testing_support::SampleBmpFiles())
    Write(root / "bmp_reader", name, std::string(bytes.begin(), bytes.end()));
  const auto deltas = leiterbahn::testing_support::BuildBmp(leiterbahn::testing_support::Rle8BehindManyEmptyDeltas());
  Write(root / "bmp_reader", "rle8_behind_many_empty_deltas.bmp", std::string(deltas.begin(), deltas.end()));

  const std::vector<std::string> integers = {"12 mm", "-5 ", "-5", "$1F", "0x1a", " +7", "99999999999", "X10", ""};
  for (std::size_t i = 0; i < integers.size(); ++i)
    Write(root / "integer_value", "text" + std::to_string(i), integers[i]);

  const std::vector<std::pair<double, unsigned char>> reals = {
      {2.675, 2}, {0.125, 2}, {-0.005, 0x82}, {1.5e15, 2}, {25.4 / 300, 5}, {1000000000.505, 2}, {999999999999999.875, 2}};
  for (std::size_t i = 0; i < reals.size(); ++i)
    Write(root / "format_fixed", "real" + std::to_string(i), FixedInput(reals[i].first, reals[i].second));

  Write(root / "parameter_file", "unix.ini",
        "Lasergeschwindigkeit: 50\nEilganggeschwindigkeit: 100\nZ-Geschwindigkeit: 10\nRGB-Summenfilter: 128\n"
        "Laser-ein Kommando: M3 S255\nLaser-aus Kommando: M5\nX-Offset: 10\nY-Offset: 20\nZ-Offset: 5\n"
        "Max Acceleration: M201 X500 Y500\nDefault Acceleration: M204 S500\n");
  Write(root / "parameter_file", "windows.ini", "X-Offset:10\r\nNotiz: Y-Offset: 3\r\nZ-Off\rset: 1\r\n\x1AX-Offset: 9\r\n");

  // Programs as grbl and Marlin split them: CR alone, CR LF and LF mixed, a
  // NUL inside a line, and the codes and code pairs the replay refuses.
  const std::vector<std::pair<std::string, std::string>> programs = {
      {"cr_only.gcode", "G21\rG90\rG0 X10 Y12 F3000\rM3 S255\rG1 X18 F1200\rM5\r"},
      {"mixed_ends.gcode", "G21\r\nG90\rG0 X1 Y1 F3000\n\rM3 S255\r\r\nG1 X5 F1200\rM5 ;aus\rM3 S255\r\nG1 X9\nM5"},
      {"nul.gcode", std::string("G21\r\nG1 X1 F100\r\nM3 S9") + '\0' + "M5\r\nG1 X2\r\n"},
      {"codes.gcode", "G1 X1 F100\nG1.0 X2\nG90.1 G17 G21\nM3 M7 M106\nG1 X3 F0\nG0 G1 X5\nM3 M5\nG0.04\nM4294967299\n"},
  };
  for (const auto& [name, program] : programs) {
    Write(root / "gcode_replay", name, program);
    Write(root / "estimate", name, std::string(1, static_cast<char>(name.size())) + program);  // settings from the name
  }
  return 0;
}

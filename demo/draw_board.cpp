// draw_pcb_board: writes a made-up circuit board (DrawPcbBoard) as a 24-bit
// BMP whose resolution field holds the given dots per inch. It draws the
// demo's PCB-Demo.bmp and the benchmarks' large boards.
//
//   draw_pcb_board PCB-Demo.bmp 945 709 600 1
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "picture/bmp_writer.h"
#include "pcb_drawing.h"

namespace {

constexpr double kInchesPerMetre = 39.370079;

bool ReadPositive(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value > 0 && value <= 1000000;
}

}  // namespace

int main(int argc, char** argv) {
  long width = 0, height = 0, dpi = 0, seed = 1;
  if ((argc != 5 && argc != 6) || !ReadPositive(argv[2], width) || !ReadPositive(argv[3], height) ||
      !ReadPositive(argv[4], dpi) || (argc == 6 && !ReadPositive(argv[5], seed))) {
    std::fputs("Aufruf: draw_pcb_board DATEI.bmp BREITE HÖHE DPI [STARTWERT]\n", stderr);
    return 2;
  }
  try {
    const leiterbahn::TBitmap24 board = leiterbahn::demo::DrawPcbBoard(
        static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), static_cast<std::int32_t>(dpi),
        static_cast<std::uint32_t>(seed));
    const auto pixelsPerMetre = static_cast<std::int32_t>(std::lround(dpi * kInchesPerMetre));
    leiterbahn::SaveBitmap24(argv[1], board, pixelsPerMetre);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

// Draws a Gerber layer as a run does (in a child process, in its extent and
// the default margin) and prints the frame, the copper cells and the time:
//   gerber_draw LAYER.gbr [DPI]
// bench/gerber.sh times it and its peak memory beside gerbv's own PNG export.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "picture/board_reader.h"

int main(int argc, char** argv) {
  using namespace leiterbahn;
  if (argc < 2) {
    std::fputs("gerber_draw LAYER.gbr [DPI]\n", stderr);
    return 2;
  }
  TBoardRequest request;
  request.Layer = argv[1];
  request.Dpi = argc > 2 ? std::atoi(argv[2]) : kDefaultGerberDpi;
  const auto start = std::chrono::steady_clock::now();
  try {
    const TBoardPicture board = ReadBoardApart(request);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::int64_t copper = 0;
    for (std::int32_t y = 0; y < board.Frame.Height; ++y) {
      const TClassedRow row = board.Classes->Row(y);
      for (std::int32_t x = 0; x < board.Frame.Width; ++x) copper += row.At(x) == TPixelClass::Copper;
    }
    std::printf("%d x %d cells, %lld copper, %.3f s\n", board.Frame.Width, board.Frame.Height,
                static_cast<long long>(copper), seconds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

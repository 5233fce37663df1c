// libFuzzer target: any bytes as a Gerber layer, and again as the drill
// file beside a small valid layer, read as a run reads them (in a child
// process, so that the library giving up on a file is an error). A read
// may only give a board of the frame's size or fail with the board
// reader's own error.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "picture/board_reader.h"

namespace {

// A quarter of a million cells at most: larger frames take only more time, not other paths.
constexpr std::int64_t kMaxFuzzPixels = std::int64_t{1} << 18;

const char* const kValidLayer = "%FSLAX36Y36*%\n%MOMM*%\n%ADD10C,1.0*%\nD10*\nX1000000Y1000000D03*\nM02*\n";

std::string WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("gerber-fuzz-" + std::to_string(::getpid()) + "-" + name)).string();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

void ReadExpectingABoardOrItsError(const leiterbahn::TBoardRequest& request) {
  using namespace leiterbahn;
  try {
    const TBoardPicture board = ReadBoardApart(request);
    if (board.Classes->Width() != board.Frame.Width || board.Classes->Height() != board.Frame.Height) std::abort();
    if (static_cast<std::int64_t>(board.Frame.Width) * board.Frame.Height > kMaxFuzzPixels) std::abort();
  } catch (const EBoardFileError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace leiterbahn;
  const std::string input = WriteFile("input", data, size);
  const std::string layer =
      WriteFile("layer.gbr", reinterpret_cast<const std::uint8_t*>(kValidLayer), std::char_traits<char>::length(kValidLayer));
  TBoardRequest request;
  request.Layer = input;
  request.Dpi = 100;
  request.MaxPixels = kMaxFuzzPixels;
  request.Seconds = 2;  // the library loops for ever on some files
  ReadExpectingABoardOrItsError(request);
  request.Layer = layer;
  request.Drill = input;
  ReadExpectingABoardOrItsError(request);
  std::filesystem::remove(input);
  std::filesystem::remove(layer);
  return 0;
}

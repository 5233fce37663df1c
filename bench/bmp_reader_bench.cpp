// Decoding 4724 x 7559 pictures: 24-bit, 1-bit and RLE8, held in memory and
// read from files (written to $LEITERBAHN_BENCH_DIR or /tmp), with the
// huge-page pixel memory the front ends use. bench/read.sh sets the file reads
// next to `cat FILE > /dev/null`.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "picture/bmp_reader.h"
#include "picture/bmp_writer.h"
#include "huge_page_memory.h"
#include "pcb_drawing.h"

namespace {

using namespace leiterbahn;

constexpr std::int32_t kWidth = 4724;
constexpr std::int32_t kHeight = 7559;

const TBitmap24& Board() {
  InstallHugePageMemory();
  static const TBitmap24 board = demo::DrawPcbBoard(kWidth, kHeight, 1200, 1);
  return board;
}

void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A black-and-white file of the board with a 40-byte header, `bits` 1 or 8,
// uncompressed or (bits 8 only) run-length encoded.
std::vector<std::uint8_t> IndexedFile(int bits, bool rle) {
  const TBitmap24& board = Board();
  std::vector<std::uint8_t> data;
  // Each row is padded to a multiple of 4 bytes: at 1 bit, 4724 pixels need 591 bytes, and (4724 +
  // 31) / 32 * 4 gives 592; at 8 bits the stride stays 4724.
  const std::size_t stride = (static_cast<std::size_t>(kWidth) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
  // Rows are written from the bottom up, which is the order a positive height in the header stands
  // for.
  for (std::int32_t y = kHeight - 1; y >= 0; --y) {
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(kWidth));
    // Index 1 (the white palette entry) for a red value above 128, otherwise index 0 (black).
    for (std::int32_t x = 0; x < kWidth; ++x) indices[static_cast<std::size_t>(x)] = board.Pixel(x, y).Red > 128;
    if (rle) {
      for (std::size_t x = 0; x < indices.size();) {
        // Each run is a count byte and then an index, and the count is capped at 255 because it is
        // one byte: a row of 4724 equal pixels becomes 18 runs of 255 and one of 134.
        std::size_t run = 1;
        while (x + run < indices.size() && run < 255 && indices[x + run] == indices[x]) ++run;
        data.push_back(static_cast<std::uint8_t>(run));
        data.push_back(indices[x]);
        x += run;
      }
      // The escape 0, 0 ends a line in RLE8.
      data.push_back(0);
      data.push_back(0);
    } else {
      const std::size_t at = data.size();
      // The row is zero-filled first, so the ORed bits start from zero and the padding bytes stay
      // zero.
      data.resize(at + stride, 0);
      for (std::size_t x = 0; x < indices.size(); ++x) {
        // At 1 bit, the leftmost pixel goes in the high bit: x = 0 sets bit 7 of byte 0, and x = 9
        // sets bit 6 of byte 1.
        if (bits == 8) data[at + x] = indices[x];
        else data[at + x / 8] |= static_cast<std::uint8_t>(indices[x] << (7 - x % 8));
      }
    }
  }
  if (rle) {
    // The escape 0, 1 ends the bitmap.
    data.push_back(0);
    data.push_back(1);
  }
  // Two palette entries of 4 bytes each: blue, green, red and one reserved byte.
  const std::size_t palette = std::size_t{2} * 4;
  // 54 bytes are the 14-byte file header plus the 40-byte info header, so the pixel data starts at
  // 62.
  std::vector<std::uint8_t> file(54 + palette, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutU32(file, 10, static_cast<std::uint32_t>(54 + palette));
  PutU32(file, 14, 40);
  PutU32(file, 18, kWidth);
  PutU32(file, 22, kHeight);
  // Planes at offset 26, bits per pixel at 28 and compression at 30, where 1 means RLE8; offset 46
  // holds the count of colours used.
  file[26] = 1;
  file[28] = static_cast<std::uint8_t>(bits);
  file[30] = rle ? 1 : 0;
  PutU32(file, 46, 2);
  // Entry 0 is left all zero, which is black.
  file[58] = file[59] = file[60] = 255;  // entry 1 white
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

void Decode(benchmark::State& state, const std::vector<std::uint8_t>& file) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadBmp(file));
  // Bytes processed counts the encoded file, while picture_MB/s counts the decoded 24-bit picture,
  // so the three formats can be compared by their output.
  state.SetBytesProcessed(static_cast<std::int64_t>(file.size()) * state.iterations());
  state.counters["picture_MB/s"] = benchmark::Counter(static_cast<double>(Board().ByteCount()) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

const std::vector<std::uint8_t>& File24() {
  static const auto file = EncodeBitmap24(Board(), 47244);
  return file;
}
const std::vector<std::uint8_t>& File1() {
  static const auto file = IndexedFile(1, false);
  return file;
}
const std::vector<std::uint8_t>& FileRle8() {
  static const auto file = IndexedFile(8, true);
  return file;
}

void BM_Decode_24Bit(benchmark::State& state) { Decode(state, File24()); }
void BM_Decode_1Bit(benchmark::State& state) { Decode(state, File1()); }
void BM_Decode_Rle8(benchmark::State& state) { Decode(state, FileRle8()); }

// Writes to $LEITERBAHN_BENCH_DIR or /tmp; it is called once before the timing loop, so the write
// itself is not timed.
std::string Saved(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const char* folder = std::getenv("LEITERBAHN_BENCH_DIR");
  const std::string path = (std::filesystem::path(folder != nullptr ? folder : "/tmp") / name).string();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

void ReadFile(benchmark::State& state, const std::string& path, std::size_t size) {
  // Each iteration reads and decodes the whole file from the path.
  for (auto _ : state) benchmark::DoNotOptimize(ReadBmpFile(path));
  state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
  state.counters["picture_MB/s"] = benchmark::Counter(static_cast<double>(Board().ByteCount()) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
}

void BM_ReadFile_24Bit(benchmark::State& state) { ReadFile(state, Saved("bench-24bit.bmp", File24()), File24().size()); }
void BM_ReadFile_1Bit(benchmark::State& state) { ReadFile(state, Saved("bench-1bit.bmp", File1()), File1().size()); }
void BM_ReadFile_Rle8(benchmark::State& state) {
  ReadFile(state, Saved("bench-rle8.bmp", FileRle8()), FileRle8().size());
}

BENCHMARK(BM_Decode_24Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode_Rle8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile_24Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile_1Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile_Rle8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

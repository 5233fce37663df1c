#include "picture/bmp_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "picture/bmp_writer.h"
#include "picture/classed_picture.h"
#include "support/bmp_fixtures.h"
#include "support/failing_file_calls.h"
#include "support/temp_folder.h"

// Every operator new of this program counts the bytes it holds, so that a
// test can see what a read takes besides its picture (pixels come from
// calloc through the pixel memory, not from here).
namespace {
std::atomic<std::size_t> gNewBytesHeld{0};
std::atomic<std::size_t> gNewBytesPeak{0};
constexpr std::size_t kCountHeader = 16;  // keeps the alignment of max_align_t

void* CountedNew(std::size_t size) {
  auto* base = static_cast<unsigned char*>(std::malloc(size + kCountHeader));
  if (base == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(base) = size;
  const std::size_t held = gNewBytesHeld += size;
  std::size_t peak = gNewBytesPeak.load();
  while (held > peak && !gNewBytesPeak.compare_exchange_weak(peak, held)) {
  }
  return base + kCountHeader;
}
void CountedDelete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  auto* base = static_cast<unsigned char*>(pointer) - kCountHeader;
  gNewBytesHeld -= *reinterpret_cast<std::size_t*>(base);
  std::free(base);
}
}  // namespace

void* operator new(std::size_t size) { return CountedNew(size); }
void* operator new[](std::size_t size) { return CountedNew(size); }
void operator delete(void* pointer) noexcept { CountedDelete(pointer); }
void operator delete[](void* pointer) noexcept { CountedDelete(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { CountedDelete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { CountedDelete(pointer); }

namespace leiterbahn {
namespace {

using testing_support::BuildBmp;
using testing_support::PackIndexRows;
using testing_support::PackWordRows;
using testing_support::TBmpFixture;
using testing_support::TBytes;

// The picture as rows of 0xRRGGBB, top row first.
std::vector<std::vector<std::uint32_t>> Colours(const TBitmap24& picture) {
  std::vector<std::vector<std::uint32_t>> rows;
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    rows.emplace_back();
    for (std::int32_t x = 0; x < picture.Width(); ++x) {
      const TPixel p = picture.Pixel(x, y);
      rows.back().push_back((std::uint32_t{p.Red} << 16) | (std::uint32_t{p.Green} << 8) | p.Blue);
    }
  }
  return rows;
}

struct DecodeCase {
  const char* name;
  TBmpFixture file;
  std::vector<std::vector<std::uint32_t>> expected;  // top row first
};

TBmpFixture Indexed(std::uint32_t headerSize, std::uint16_t bits, std::int32_t width, std::int32_t height,
                    std::vector<std::uint32_t> palette, TBytes data) {
  TBmpFixture f;
  f.headerSize = headerSize;
  f.bits = bits;
  f.width = width;
  f.height = height;
  f.palette = std::move(palette);
  f.pixelData = std::move(data);
  return f;
}

TBmpFixture Direct(std::uint32_t headerSize, std::uint16_t bits, std::int32_t width, std::int32_t height, TBytes data,
                   std::uint32_t compression = 0, std::array<std::uint32_t, 3> masks = {}) {
  TBmpFixture f;
  f.headerSize = headerSize;
  f.bits = bits;
  f.width = width;
  f.height = height;
  f.compression = compression;
  f.masks = masks;
  f.masksAfterHeader = compression == 3 && headerSize == 40;
  f.pixelData = std::move(data);
  return f;
}

TBmpFixture Rle(std::uint16_t bits, std::int32_t width, std::int32_t height, std::vector<std::uint32_t> palette,
                TBytes data) {
  TBmpFixture f = Indexed(40, bits, width, height, std::move(palette), std::move(data));
  f.compression = bits == 8 ? 1 : 2;
  return f;
}

TBmpFixture WithColorsUsed(TBmpFixture f, std::uint32_t colorsUsed) {
  f.colorsUsed = colorsUsed;
  return f;
}

TBmpFixture WithOffset(TBmpFixture f, std::int64_t offset) {
  f.dataOffset = offset;
  return f;
}

const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

std::vector<std::uint32_t> ManyColours(int count) {
  std::vector<std::uint32_t> palette;
  for (int i = 0; i < count; ++i) palette.push_back(static_cast<std::uint32_t>(i * 0x010101));
  return palette;
}

const std::vector<DecodeCase> kDecodeCases = {
        // Rows are stored bottom-up unless the height is negative.
        DecodeCase{"rgb24", Direct(40, 24, 2, 2, {0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0}),
                   {{B, R}, {R, W}}},
        DecodeCase{"rgb24_top_down", Direct(40, 24, 2, -2, {0, 0, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0}),
                   {{R, W}, {B, R}}},
        // A 1-bit picture whose table is not black then white keeps its colours.
        DecodeCase{"indexed1", Indexed(40, 1, 9, 2, {R, B}, PackIndexRows({{1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1}}, 1)),
                   {{R, R, R, R, R, R, R, R, B}, {B, R, B, R, B, R, B, R, B}}},
        DecodeCase{"indexed4", Indexed(40, 4, 3, 1, ManyColours(16), PackIndexRows({{15, 0, 7}}, 4)),
                   {{0x0F0F0F, 0x000000, 0x070707}}},
        DecodeCase{"indexed8", Indexed(108, 8, 3, 1, ManyColours(256), PackIndexRows({{255, 1, 128}}, 8)),
                   {{0xFFFFFF, 0x010101, 0x808080}}},
        // A short table: indices beyond it are black.
        DecodeCase{"short_table", WithColorsUsed(Indexed(40, 8, 3, 1, {R, G}, PackIndexRows({{1, 2, 200}}, 8)), 2),
                   {{G, K, K}}},
        // The pixel-data offset cuts the table: only two entries fit before it.
        DecodeCase{"table_cut_by_offset", WithOffset(Indexed(40, 8, 3, 1, {R, G, B}, PackIndexRows({{0, 1, 2}}, 8)), 14 + 40 + 8),
                   {{R, G, K}}},
        // More than 256 entries: the first 256 count.
        DecodeCase{"long_table", WithColorsUsed(Indexed(40, 8, 2, 1, ManyColours(300), PackIndexRows({{255, 3}}, 8)), 300),
                   {{0xFFFFFF, 0x030303}}},
        DecodeCase{"core_header8", Indexed(12, 8, 2, 1, {R, G}, PackIndexRows({{1, 0}}, 8)), {{G, R}}},
        DecodeCase{"core_header24", Direct(12, 24, 1, 2, {255, 0, 0, 0, 0, 0, 255, 0}), {{R}, {B}}},
        // 16 bits without masks are 5-5-5; 5-bit white is 255, not 248.
        DecodeCase{"rgb555", Direct(40, 16, 3, 1, PackWordRows({{0x7FFF, 0x7C00, 0x0010}}, 2)),
                   {{W, R, 0x000084}}},
        DecodeCase{"bitfields565_after_header", Direct(40, 16, 3, 1, PackWordRows({{0xFFFF, 0x07E0, 0x0400}}, 2), 3, {0xF800, 0x07E0, 0x001F}),
                   {{W, G, 0x008200}}},
        DecodeCase{"bitfields565_in_v5_header", Direct(124, 16, 2, 1, PackWordRows({{0xF800, 0x001F}}, 2), 3, {0xF800, 0x07E0, 0x001F}),
                   {{R, B}}},
        // 32 bits without masks: the fourth byte is dropped.
        DecodeCase{"rgb32", Direct(40, 32, 2, 1, PackWordRows({{0xAA123456, 0x00FFFFFF}}, 4)), {{0x123456, W}}},
        DecodeCase{"bitfields32_in_v4_header", Direct(108, 32, 2, 1, PackWordRows({{0x123456FF, 0xFF000000}}, 4), 3, {0xFF000000, 0x00FF0000, 0x0000FF00}),
                   {{0x123456, R}}},
        DecodeCase{"bitfields32_10bit", Direct(40, 32, 2, 1, PackWordRows({{0x3FFFFFFF, 0x00000200}}, 4), 3, {0x3FF00000, 0x000FFC00, 0x000003FF}),
                   {{W, 0x000080}}},
        // A 108-byte header's masks count only with bit-field compression.
        DecodeCase{"v4_rgb32_ignores_masks", Direct(108, 32, 1, 1, PackWordRows({{0x00112233}}, 4), 0, {0xFF, 0xFF00, 0xFF0000}),
                   {{0x112233}}},
        // RLE8: run, literal with padding, end of line, delta, end of picture.
        DecodeCase{"rle8", Rle(8, 4, 3, {K, W, R, G}, {2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1}),
                   {{K, G, K, K}, {K, K, K, K}, {W, W, R, G}}},
        // RLE4: runs alternate two nibbles; an odd literal is padded to a word.
        DecodeCase{"rle4", Rle(4, 5, 2, {K, W, R}, {5, 0x12, 0, 0, 0, 3, 0x21, 0x20, 0, 1}),
                   {{R, W, R, K, K}, {W, R, W, R, W}}},
        // Runs and literals beyond the row's end are cut off; a delta out of the picture ends it.
        DecodeCase{"rle8_clipped", Rle(8, 3, 2, {K, W, R}, {9, 1, 0, 0, 0, 4, 2, 2, 2, 2, 0, 2, 0, 9, 7, 1}),
                   {{R, R, R}, {W, W, W}}},
        // From a file it must decode as from memory, however far the run stands.
        DecodeCase{"rle8_behind_many_empty_deltas", testing_support::Rle8BehindManyEmptyDeltas(), {{G, G, G, G}}},
        // Pixel data that ends early: the missing rows (the top ones for bottom-up files) are black.
        DecodeCase{"truncated_data", Direct(40, 24, 1, 3, {255, 255, 255, 0, 0, 0, 255, 0, 7}), {{K}, {R}, {W}}}};

class DecodeTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, GivesEveryPixelItsColour) {
  const TLoadedBitmap loaded = ReadBmp(BuildBmp(GetParam().file));
  EXPECT_EQ(Colours(loaded.Picture), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecodeTable, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

template <typename Action>
void ExpectBmpError(Action action, TBmpError kind, const std::string& text) {
  try {
    action();
    ADD_FAILURE() << "no EBmpError, expected " << text;
  } catch (const EBmpError& error) {
    EXPECT_EQ(error.Kind(), kind);
    EXPECT_EQ(std::string(error.what()), text);
  }
}

TEST(BmpReader, AFileEndingInItsHeadersOrTableIsAStreamReadError) {
  const TBytes file = BuildBmp(Indexed(40, 8, 2, 1, {R, G, B, W}, PackIndexRows({{0, 1}}, 8)));
  for (std::size_t size : {1u, 2u, 13u, 14u, 17u, 30u, 53u, 54u, 60u, 69u}) {
    const TBytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    ExpectBmpError([&] { ReadBmp(cut); }, TBmpError::Truncated, "Stream-Lesefehler");
  }
}

TEST(BmpReader, RefusesWhatItCannotDecode) {
  auto invalid = [](TBmpFixture f, auto change) {
    TBytes bytes = BuildBmp(f);
    change(bytes);
    ExpectBmpError([&] { ReadBmp(bytes); }, TBmpError::Invalid, "Bitmap ist ungültig");
  };
  const TBmpFixture rgb = Direct(40, 24, 2, 2, TBytes(16, 0));
  invalid(rgb, [](TBytes& b) { b[0] = 'X'; });
  invalid(rgb, [](TBytes& b) { testing_support::PutU16(b, 26, 2); });                     // planes
  invalid(rgb, [](TBytes& b) { testing_support::PutU16(b, 28, 7); });                     // bit depth
  for (std::uint32_t compression : {3u, 4u, 5u, 6u, 99u})                                 // bit fields at 24, JPEG, PNG, ...
    invalid(rgb, [&](TBytes& b) { testing_support::PutU32(b, 30, compression); });
  invalid(rgb, [](TBytes& b) { testing_support::PutU32(b, 14, 64); });                    // header size
  invalid(rgb, [](TBytes& b) { testing_support::PutU32(b, 10, 20); });                    // data inside the headers
  invalid(rgb, [](TBytes& b) { testing_support::PutU32(b, 18, 0xFFFFFFFF); });            // negative width
  invalid(Rle(8, 2, 2, {K}, {0, 1}), [](TBytes& b) { testing_support::PutU16(b, 28, 4); });  // RLE8 at 4 bits
  invalid(Indexed(40, 8, 2, 1, {}, {0, 0, 0, 0}), [](TBytes&) {});                        // no room for a table
  invalid(Direct(40, 16, 1, 1, {0, 0, 0, 0}, 3, {0xF800, 0, 0x1F}), [](TBytes&) {});      // a zero mask
  invalid(Direct(40, 16, 1, 1, {0, 0, 0, 0}, 3, {0xF00F, 0x0FF0, 0}), [](TBytes&) {});    // a split mask
}

// The process's peak of resident memory is set back to what it holds now
// (false where the system does not let it); PeakResidentBytes reads it.
bool ResetPeakResident() {
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  clearRefs.flush();
  return clearRefs.good();
}

std::size_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;  // "VmHWM:  1234 kB"
  }
  return 0;
}

TEST(BmpReader, RefusesHugePicturesAtOnceNamingTheirSize) {
  const TBytes file = BuildBmp(Direct(40, 24, 100000, 100000, {}));
  const bool peakReset = ResetPeakResident();
  const std::size_t residentBefore = PeakResidentBytes();
  ExpectBmpError([&] { ReadBmp(file); }, TBmpError::TooLarge,
                 "Das Bild ist zu groß: 100000 × 100000 Pixel (höchstens 268435456 Pixel)");
  // Its pixels would take 30 GB; a few pages of the refusal are all it may touch.
  if (peakReset) {
    EXPECT_LT(PeakResidentBytes() - residentBefore, std::size_t{64} << 20) << "no pixel memory was taken";
  }
  ExpectBmpError([&] { ReadBmp(BuildBmp(Direct(40, 24, 16385, -16384, {}))); }, TBmpError::TooLarge,
                 "Das Bild ist zu groß: 16385 × 16384 Pixel (höchstens 268435456 Pixel)");
}

TEST(BmpReader, PixelMemoryThatCannotBeHadIsAnErrorMessage) {
  SetPixelMemory({[](std::size_t) -> void* { return nullptr; }, [](void*, std::size_t) {}});
  const TBytes file = BuildBmp(Direct(40, 24, 2, 3, TBytes(24, 0)));
  ExpectBmpError([&] { ReadBmp(file); }, TBmpError::OutOfMemory,
                 "Nicht genügend Arbeitsspeicher für das Bild (2 × 3 Pixel)");
  SetPixelMemory({[](std::size_t bytes) { return std::calloc(bytes, 1); }, [](void* p, std::size_t) { std::free(p); }});
  EXPECT_EQ(ReadBmp(file).Picture.Width(), 2);
}

TEST(BmpReader, KeepsTheResolutionFieldExceptForTheCoreHeader) {
  TBmpFixture f = Direct(40, 24, 1, 1, TBytes(4, 0));
  f.xPelsPerMeter = 70000;
  EXPECT_EQ(ReadBmp(BuildBmp(f)).ResolutionField, 70000 & 0xFFFF);
  TBmpFixture core = Direct(12, 24, 1, 1, TBytes(4, 0));
  EXPECT_EQ(ReadBmp(BuildBmp(core)).ResolutionField, 0);
}

TEST(BmpReader, NoBytesIsAnEmptyPicture) {
  const TLoadedBitmap loaded = ReadBmp({});
  EXPECT_TRUE(loaded.Picture.Empty());
  EXPECT_EQ(loaded.ResolutionField, 0);
}

TEST(BmpReader, EveryPrefixOfAValidFileLoadsOrFailsWithAReaderText) {
  for (const auto& [name, file] : testing_support::SampleBmpFiles()) {
    for (std::size_t size = 0; size <= file.size(); ++size) {
      const TBytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
      try {
        ReadBmp(cut);
      } catch (const EBmpError& error) {
        const std::string text = error.what();
        EXPECT_TRUE(text == "Stream-Lesefehler" || text == "Bitmap ist ungültig") << name << " cut at " << size;
      }
    }
  }
}

// Every fixture with thousands of single-byte changes, half of them in the
// headers and tables: each either loads or fails with one of the reader's
// texts. (A cap of 2^22 pixels keeps huge declared sizes quick.)
TEST(BmpReader, SingleByteMutationsLoadOrFailWithAReaderText) {
  std::vector<std::pair<std::string, TBytes>> files = testing_support::SampleBmpFiles();
  for (const DecodeCase& c : kDecodeCases) files.emplace_back(c.name, BuildBmp(c.file));
  std::mt19937 random(20261215);
  for (const auto& [name, file] : files) {
    const std::size_t head = std::min<std::size_t>(file.size(), 14 + 124 + 16 * 4);
    for (int i = 0; i < 3000; ++i) {
      TBytes mutated = file;
      const std::size_t at = (i % 2 == 0) ? random() % head : random() % file.size();
      mutated[at] = static_cast<std::uint8_t>(random());
      try {
        const TLoadedBitmap loaded = ReadBmp(mutated, std::int64_t{1} << 22);
        EXPECT_LE(std::int64_t{loaded.Picture.Width()} * loaded.Picture.Height(), std::int64_t{1} << 22);
      } catch (const EBmpError& error) {
        const std::string text = error.what();
        ASSERT_TRUE(text == "Stream-Lesefehler" || text == "Bitmap ist ungültig" ||
                    text.rfind("Das Bild ist zu groß: ", 0) == 0)
            << name << " with byte " << at << " changed: " << text;
      }
    }
  }
}

// The reader opens and reads through the file layer's calls, so a denied
// file and a failing disk are tested as root too.
TEST(BmpReader, OpensAndReadsThroughTheFileLayer) {
  testing_support::TTempFolder folder;
  TBitmap24 picture(3, 2);
  SaveBitmap24(folder.File("a.bmp"), picture, 2835);
  {
    testing_support::TFailingFileCalls denied(testing_support::TFileCall::Open, EACCES);
    ExpectBmpError([&] { ReadBmpFile(folder.File("a.bmp")); }, TBmpError::CannotOpen,
                   "Datei " + folder.File("a.bmp") + " kann nicht geöffnet werden. Zugriff verweigert");
  }
  {
    testing_support::TFailingFileCalls failing(testing_support::TFileCall::Read, EIO, 20);
    ExpectBmpError([&] { ReadBmpFile(folder.File("a.bmp")); }, TBmpError::Truncated, "Stream-Lesefehler");
  }
  EXPECT_EQ(ReadBmpFile(folder.File("a.bmp")).Picture, picture);
}

TEST(BmpReader, ReadsFilesAndNamesTheFullPathWhenItCannot) {
  testing_support::TTempFolder folder;
  TBitmap24 picture(3, 2);
  picture.SetPixel(2, 1, TPixel::FromRgb(1, 2, 3));
  SaveBitmap24(folder.File("a.bmp"), picture, 2835);
  const TLoadedBitmap loaded = ReadBmpFile(folder.File("a.bmp"));
  EXPECT_EQ(loaded.Picture, picture);
  EXPECT_EQ(loaded.ResolutionField, 2835);

  const std::string missing = folder.File("missing.bmp");
  ExpectBmpError([&] { ReadBmpFile(missing); }, TBmpError::CannotOpen,
                 "Datei " + missing + " kann nicht geöffnet werden. Das System kann die angegebene Datei nicht finden");
  ExpectBmpError([&] { ReadBmpFile(folder.Path().string()); }, TBmpError::CannotOpen,
                 "Datei " + folder.Path().string() +
                     " kann nicht geöffnet werden. Der Name bezeichnet einen Ordner, keine Datei");
  // A relative name is shown with its full path.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  try {
    ReadBmpFile("nothing.bmp");
    ADD_FAILURE() << "no error";
  } catch (const EBmpError& error) {
    EXPECT_EQ(std::string(error.what()).substr(0, 6 + missing.size() - 11 + 11),
              "Datei " + folder.File("nothing.bmp"));
  }
  std::filesystem::current_path(previous);
}

// Files are read forward in pieces, small ones and those beyond 64 KiB alike,
// also run-length data whose pixels stand far behind their headers; they
// decode as the same bytes in memory.
TEST(BmpReader, ReadsEveryKindFromAFileAsFromMemory) {
  testing_support::TTempFolder folder;
  std::vector<std::pair<std::string, TBytes>> files = testing_support::SampleBmpFiles();
  for (const DecodeCase& c : kDecodeCases) files.emplace_back(c.name, BuildBmp(c.file));
  for (auto [name, file] : files) {
    for (std::size_t trailing : {std::size_t{0}, std::size_t{70000}}) {
      for (std::size_t i = 0; i < trailing; ++i) file.push_back(static_cast<std::uint8_t>(i * 7));
      const std::string path = folder.File(name + ".bmp");
      testing_support::WriteFileBytes(path, std::string(file.begin(), file.end()));
      const TLoadedBitmap fromFile = ReadBmpFile(path);
      const TLoadedBitmap fromMemory = ReadBmp(file);
      EXPECT_EQ(fromFile.Picture, fromMemory.Picture) << name << " with " << trailing << " bytes more";
      EXPECT_EQ(fromFile.ResolutionField, fromMemory.ResolutionField) << name;
    }
  }
}

TEST(BmpReader, ReadsALargeFileWithTrailingBytesAndAShortOne) {
  testing_support::TTempFolder folder;
  TBitmap24 picture(300, 200);
  picture.Fill(TPixel::FromRgb(9, 8, 7));
  TBytes bytes = EncodeBitmap24(picture, 0);
  bytes.resize(bytes.size() + 100000, 0xEE);  // never read
  testing_support::WriteFileBytes(folder.File("long.bmp"), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(ReadBmpFile(folder.File("long.bmp")).Picture, picture);
  bytes.resize(bytes.size() - 100000 - 900 * 100);  // the top 100 rows are missing
  testing_support::WriteFileBytes(folder.File("short.bmp"), std::string(bytes.begin(), bytes.end()));
  const TBitmap24 shortPicture = ReadBmpFile(folder.File("short.bmp")).Picture;
  EXPECT_EQ(shortPicture.Pixel(0, 99), TPixel::Black());
  EXPECT_EQ(shortPicture.Pixel(0, 100), TPixel::FromRgb(9, 8, 7));
}

// Writes the bytes into a pipe from another thread while the reader reads
// the other end; a reader that stops early leaves the writer to fail, not to block.
template <typename Read>
TLoadedBitmap ReadThroughPipe(const TBytes& bytes, Read read) {
  std::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
  std::thread writer([&bytes, in = ends[1]] {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t wrote = ::write(in, bytes.data() + done, bytes.size() - done);
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
    ::close(in);
  });
  std::FILE* out = ::fdopen(ends[0], "rb");
  try {
    TLoadedBitmap loaded = read(out);
    std::fclose(out);
    writer.join();
    return loaded;
  } catch (...) {
    std::fclose(out);
    writer.join();
    throw;
  }
}

// Pipes cannot seek: every kind, also one far beyond the first 64 KiB, reads
// forward from a pipe as from memory, by name (a FIFO) and as an open stream.
TEST(BmpReader, ReadsPipesForwardAsFromMemory) {
  testing_support::TTempFolder folder;
  TBitmap24 large(300, 200);
  large.Fill(TPixel::FromRgb(9, 8, 7));
  large.SetPixel(299, 0, TPixel::White());
  std::vector<std::pair<std::string, TBytes>> files = testing_support::SampleBmpFiles();
  files.emplace_back("large", EncodeBitmap24(large, 2835));
  files.emplace_back("rle8_behind_many_empty_deltas", BuildBmp(testing_support::Rle8BehindManyEmptyDeltas()));
  const std::string fifo = folder.File("picture.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& [name, file] : files) {
    const TLoadedBitmap fromMemory = ReadBmp(file);
    const TLoadedBitmap fromStream =
        ReadThroughPipe(file, [](std::FILE* stream) { return ReadBmpStream(stream, "-"); });
    EXPECT_EQ(fromStream.Picture, fromMemory.Picture) << name;
    EXPECT_EQ(fromStream.ResolutionField, fromMemory.ResolutionField) << name;
    std::thread writer([&fifo, &file] { testing_support::WriteFileBytes(fifo, std::string(file.begin(), file.end())); });
    const TLoadedBitmap fromFifo = ReadBmpFile(fifo);
    writer.join();
    EXPECT_EQ(fromFifo.Picture, fromMemory.Picture) << name;
  }
}

// The classes as rows of '#' (copper) and '.', top row first; Row()
// waits for rows still being read.
std::vector<std::string> ClassRows(const TClassedPicture& classes) {
  std::vector<std::string> rows;
  for (std::int32_t y = 0; y < classes.Height(); ++y) {
    const TClassedRow row = classes.Row(y);
    rows.emplace_back();
    for (std::int32_t x = 0; x < classes.Width(); ++x) rows.back() += row.At(x) == TPixelClass::Copper ? '#' : '.';
  }
  return rows;
}

// The classes of the picture's pixels, one by one, in the same rows.
std::vector<std::string> ClassRows(const TBitmap24& picture, const TPixelClassifier& classes) {
  std::vector<std::string> rows;
  for (std::int32_t y = 0; y < picture.Height(); ++y) {
    rows.emplace_back();
    for (std::int32_t x = 0; x < picture.Width(); ++x)
      rows.back() += classes.At(picture.Row(y), x) == TPixelClass::Copper ? '#' : '.';
  }
  return rows;
}

// Runs of a few colours, as a layout has them, with grey edges: several
// pieces of rows, so that rows are read in more than one go.
TBitmap24 RunsOfFewColours(std::int32_t width, std::int32_t height) {
  const TPixel colours[] = {TPixel::White(), TPixel::FromRgb(20, 20, 20), TPixel::FromRgb(128, 140, 90),
                            TPixel::Black(), TPixel::FromRgb(255, 0, 0)};
  std::mt19937 random(7);
  TBitmap24 picture(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width;) {
      const TPixel colour = colours[random() % 5];
      for (std::int32_t end = std::min<std::int32_t>(width, x + 1 + static_cast<std::int32_t>(random() % 40)); x < end; ++x)
        picture.SetPixel(x, y, colour);
    }
  }
  return picture;
}

// The same file with its rows stored top-down, under a negative height.
TBytes TopDownTwin(const TBytes& bottomUp, std::int32_t height) {
  TBytes file = bottomUp;
  const std::size_t stride = (file.size() - 54) / static_cast<std::size_t>(height);
  for (std::int32_t y = 0; y < height; ++y)
    std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(54 + stride * static_cast<std::size_t>(y)), stride,
                file.begin() + static_cast<std::ptrdiff_t>(54 + stride * static_cast<std::size_t>(height - 1 - y)));
  testing_support::PutU32(file, 22, static_cast<std::uint32_t>(-height));
  return file;
}

// Read as its classes, from memory (forward) and from a file (on a thread
// of its own, from the top of the picture down), a file gives the classes of
// the picture it decodes to: every kind, pictures of many pieces in either
// row order, and files cut short, whose missing rows are black.
TEST(BmpReader, ReadsEveryKindAsTheClassesOfItsPicture) {
  testing_support::TTempFolder folder;
  std::vector<std::pair<std::string, TBytes>> files = testing_support::SampleBmpFiles();
  for (const DecodeCase& c : kDecodeCases) files.emplace_back(c.name, BuildBmp(c.file));
  const TBytes runs = EncodeBitmap24(RunsOfFewColours(701, 300), 2835);
  files.emplace_back("runs", runs);
  const TBytes topDown = TopDownTwin(runs, 300);
  const std::ptrdiff_t cut = 100 * 2104 + 5;  // the last 100 rows of 2104 bytes, and part of one more
  files.emplace_back("runs_top_down", topDown);
  files.emplace_back("runs_cut_short", TBytes(runs.begin(), runs.end() - cut));
  files.emplace_back("runs_top_down_cut_short", TBytes(topDown.begin(), topDown.end() - cut));
  for (const auto& [name, file] : files) {
    const std::string path = folder.File(name + ".bmp");
    testing_support::WriteFileBytes(path, std::string(file.begin(), file.end()));
    const TLoadedBitmap decoded = ReadBmp(file);
    for (const std::int32_t threshold : {1, 100, 256}) {
      const TPixelClassifier classes(threshold);
      const std::vector<std::string> expected = ClassRows(decoded.Picture, classes);
      const TLoadedClasses fromMemory = ReadBmpClasses(*std::make_unique<TMemoryBytes>(file), classes);
      EXPECT_EQ(ClassRows(*fromMemory.Classes), expected) << name << " at " << threshold;
      const TLoadedClasses fromFile = ReadBmpClassesFile(path, classes);
      EXPECT_EQ(ClassRows(*fromFile.Classes), expected) << name << " at " << threshold;
      EXPECT_EQ(fromFile.ResolutionField, decoded.ResolutionField) << name;
    }
  }
}

// An RLE bomb: about 2 KB of RLE8 or RLE4 that declare side x side pixels.
// Bands of a run and a literal stand 130 rows apart (deltas), some rows
// are filled by runs that go past the row's end, and deltas below the last
// row end the picture before bytes that must not be drawn. The palette is
// black, white and a dark grey; the rows between the bands stay black.
TBmpFixture RleBomb(std::uint16_t bits, std::int32_t side) {
  const bool four = bits == 4;
  TBytes data;
  auto add = [&data](std::initializer_list<std::uint8_t> bytes) { data.insert(data.end(), bytes); };
  for (int band = 0; band < 120; ++band) {
    const std::uint8_t colour = band % 2 == 0 ? 2 : 1;  // grey, white
    add({200, static_cast<std::uint8_t>(four ? colour * 0x11 : colour)});
    if (four) add({0, 3, 0x12, 0x10});      // white, grey, white
    else add({0, 3, 1, 2, 1, 0});           // white, grey, white, padding
    if (band % 30 == 29) {
      add({0, 0});                          // end of line, then runs beyond the row's end
      for (int run = 0; run < side / 255 + 2; ++run) add({255, static_cast<std::uint8_t>(four ? 0x12 : 1)});
    }
    add({0, 2, 255, 130});                  // delta: 255 right, 130 down
  }
  for (int i = 0; i < 4; ++i) add({0, 2, 0, 255});  // below the last row
  add({200, static_cast<std::uint8_t>(four ? 0x11 : 1), 0, 1});
  return Rle(bits, side, side, {K, W, 0x707070}, std::move(data));
}

bool SameClasses(const TClassedPicture& a, const TClassedPicture& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (std::int32_t y = 0; y < a.Height(); ++y)
    if (!a.Row(y).SameClassesAs(b.Row(y), 0, a.Width())) return false;
  return true;
}

// Read as classes, an RLE bomb is decoded straight into them, without the
// 24-bit picture; they are the classes of the picture it decodes to.
class BmpReaderRleBomb : public testing::TestWithParam<std::uint16_t> {};

TEST_P(BmpReaderRleBomb, ReadsAsTheClassesOfItsPicture) {
  testing_support::TTempFolder folder;
  const TPixelClassifier classes(128);
  const std::uint16_t bits = GetParam();
  const TBytes file = BuildBmp(RleBomb(bits, 16384));
  EXPECT_LT(file.size(), 3000u);
  const std::string path = folder.File("bomb.bmp");
  testing_support::WriteFileBytes(path, std::string(file.begin(), file.end()));
  const TClassedPicture expected = TClassedPicture::Of(ReadBmp(file).Picture, classes);
  const TLoadedClasses fromMemory = ReadBmpClasses(*std::make_unique<TMemoryBytes>(file), classes);
  EXPECT_TRUE(SameClasses(*fromMemory.Classes, expected)) << bits << " bits";
  const TLoadedClasses fromFile = ReadBmpClassesFile(path, classes);
  EXPECT_TRUE(SameClasses(*fromFile.Classes, expected)) << bits << " bits";
  // A few pixels by eye: the second band's white run at file row 130 from
  // x 458, black before it; the last row (file row 0) begins with 200 grey,
  // then white and grey.
  const TClassedRow band = expected.Row(16383 - 130);
  EXPECT_EQ(band.At(457), TPixelClass::Copper);
  EXPECT_EQ(band.At(458), TPixelClass::Free);
  EXPECT_EQ(expected.Row(16383).At(0), TPixelClass::Copper);
  EXPECT_EQ(expected.Row(16383).At(200), TPixelClass::Free);
  EXPECT_EQ(expected.Row(16383).At(201), TPixelClass::Copper);
}

// Each depth on its own: a bomb decodes to 768 MiB of 24-bit picture.
INSTANTIATE_TEST_SUITE_P(Depths, BmpReaderRleBomb, testing::Values(std::uint16_t{8}, std::uint16_t{4}),
                         [](const testing::TestParamInfo<std::uint16_t>& info) {
                           return "Rle" + std::to_string(info.param);
                         });

// A read error of rows read on their own thread reaches whoever waits for
// the rows, with the reader's text.
TEST(BmpReader, ARowReadErrorReachesTheRunThatWaitsForTheRows) {
  testing_support::TTempFolder folder;
  SaveBitmap24(folder.File("runs.bmp"), RunsOfFewColours(701, 300), 2835);
  testing_support::TFailingFileCalls failing(testing_support::TFileCall::Read, EIO, 300000);
  const TLoadedClasses loaded = ReadBmpClassesFile(folder.File("runs.bmp"), TPixelClassifier(128));
  ExpectBmpError([&] { loaded.Classes->AwaitRows(); }, TBmpError::Truncated, "Stream-Lesefehler");
}

TEST(BmpReader, RefusesASideOfMoreThan65535PixelsNamingTheSize) {
  for (auto [width, height] : {std::pair{65536, 1}, std::pair{1, 65536}, std::pair{1, -65536}}) {
    const std::string size = std::to_string(width) + " × " + std::to_string(std::abs(height));
    ExpectBmpError([&] { ReadBmp(BuildBmp(Direct(40, 24, width, height, {}))); }, TBmpError::TooLarge,
                   "Das Bild ist zu groß: " + size + " Pixel (höchstens 65535 Pixel breit und hoch)");
  }
  // At the cap the picture loads; its rows are missing from the file, so black.
  EXPECT_EQ(ReadBmp(BuildBmp(Direct(40, 24, 65535, 2, {}))).Picture.Width(), 65535);
  EXPECT_EQ(ReadBmp(BuildBmp(Direct(40, 24, 2, -65535, {}))).Picture.Height(), 65535);
}

// A 64 KiB file that declares megabytes of rows: the reader takes room for
// the bytes the file holds, not for the rows it declares.
TEST(BmpReader, TakesMemoryForTheBytesPresentNotForTheRowsDeclared) {
  testing_support::TTempFolder folder;
  TBytes file = BuildBmp(Direct(40, 32, 65535, 4096, {}));
  file.resize(64 * 1024, 0x11);
  testing_support::WriteFileBytes(folder.File("short.bmp"), std::string(file.begin(), file.end()));
  const std::size_t before = gNewBytesHeld;
  gNewBytesPeak = before;
  const TLoadedBitmap loaded = ReadBmpFile(folder.File("short.bmp"));
  EXPECT_EQ(loaded.Picture.Width(), 65535);
  EXPECT_LE(gNewBytesPeak - before, std::size_t{256} * 1024);
}

// The user reads "Bitmap ist ungültig" for both; inside, a file that
// contradicts itself is told from one of a kind we do not decode.
TEST(BmpReader, TellsMalformedFromUnsupportedFiles) {
  struct TCase {
    const char* what;
    std::size_t at;
    int width;  // 2 or 4 bytes
    std::uint32_t value;
    TBmpInvalidCause cause;
  };
  const TCase cases[] = {
      {"signature", 0, 2, 'X' | ('Y' << 8), TBmpInvalidCause::Malformed},
      {"planes", 26, 2, 2, TBmpInvalidCause::Malformed},
      {"data inside the headers", 10, 4, 20, TBmpInvalidCause::Malformed},
      {"negative width", 18, 4, 0xFFFFFFFF, TBmpInvalidCause::Malformed},
      {"depth 7", 28, 2, 7, TBmpInvalidCause::Malformed},
      {"compression 99", 30, 4, 99, TBmpInvalidCause::Malformed},
      {"RLE8 at 24 bits", 30, 4, 1, TBmpInvalidCause::Malformed},
      {"OS/2 header of 64 bytes", 14, 4, 64, TBmpInvalidCause::Unsupported},
      {"JPEG inside", 30, 4, 4, TBmpInvalidCause::Unsupported},
      {"PNG inside", 30, 4, 5, TBmpInvalidCause::Unsupported},
      {"depth 64", 28, 2, 64, TBmpInvalidCause::Unsupported},
  };
  const TBytes rgb = BuildBmp(Direct(40, 24, 2, 2, TBytes(16, 0)));
  for (const TCase& c : cases) {
    TBytes bytes = rgb;
    if (c.width == 2) testing_support::PutU16(bytes, c.at, c.value);
    else testing_support::PutU32(bytes, c.at, c.value);
    try {
      ReadBmp(bytes);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EBmpError& error) {
      EXPECT_EQ(error.Kind(), TBmpError::Invalid) << c.what;
      EXPECT_EQ(std::string(error.what()), "Bitmap ist ungültig") << c.what;
      EXPECT_EQ(error.InvalidCause(), c.cause) << c.what;
    }
  }
}

}  // namespace
}  // namespace leiterbahn

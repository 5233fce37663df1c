#include "huge_page_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "picture/bitmap24.h"
#include "picture/flip_rotate.h"

namespace leiterbahn {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

void InstallCalloc() {
  SetPixelMemory({[](std::size_t bytes) { return std::calloc(bytes, 1); }, [](void* p, std::size_t) { std::free(p); }});
}

// The "VmFlags:" line of the mapping that holds address, from /proc/self/smaps.
std::string MappingFlags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long start = 0;
    unsigned long end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2) {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line;
    }
  }
  return "";
}

// Pictures above and below the size where huge pages take over come zeroed,
// copy, turn and free as before.
TEST(HugePageMemory, PicturesOfEverySizeBehaveAsBefore) {
  InstallHugePageMemory();
  for (std::int32_t side : {1, 100, 3000}) {
    TBitmap24 picture(side, side + 1);
    EXPECT_EQ(picture.Pixel(side - 1, side), TPixel::Black());
    picture.SetPixel(side - 1, side, TPixel::FromRgb(1, 2, 3));
    const TBitmap24 copy = picture;
    EXPECT_EQ(copy, picture);
    EXPECT_EQ(RotateBy90(copy).Pixel(side, 0), TPixel::FromRgb(1, 2, 3));
  }
  InstallCalloc();
}

// What is installed: a large picture (27 MB) lies on a 2 MiB boundary in a
// mapping the system is asked to back with huge pages ("hg"), wherever the
// system has them at all; its last byte can be written.
TEST(HugePageMemory, PutsLargePicturesOnHugePageBoundariesAdvisedForHugePages) {
  InstallHugePageMemory();
  {
    TBitmap24 large(3000, 3001);
    const void* pixels = large.Bytes();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pixels) % kHugePage, 0u);
    large.SetPixel(2999, 3000, TPixel::White());
    EXPECT_EQ(large.Pixel(2999, 3000), TPixel::White());
    if (std::filesystem::exists("/sys/kernel/mm/transparent_hugepage")) {
      EXPECT_NE((MappingFlags(pixels) + " ").find(" hg "), std::string::npos) << MappingFlags(pixels);
    }
  }
  InstallCalloc();
}

}  // namespace
}  // namespace leiterbahn

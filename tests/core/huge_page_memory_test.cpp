#include "huge_page_memory.h"

#include <gtest/gtest.h>

#include "bitmap24.h"
#include "flip_rotate.h"

namespace leiterbahn {
namespace {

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
  SetPixelMemory({[](std::size_t bytes) { return std::calloc(bytes, 1); }, [](void* p, std::size_t) { std::free(p); }});
}

}  // namespace
}  // namespace leiterbahn

#include "picture/bmp_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace leiterbahn {
namespace {

// A 3 x 2 picture at 11811 pixels per metre (300 dpi): rows of 9 bytes padded to 12.
TBitmap24 ThreeByTwo() {
  TBitmap24 picture(3, 2);
  picture.SetPixel(0, 0, TPixel::FromRgb(0x11, 0x12, 0x13));
  picture.SetPixel(2, 1, TPixel::FromRgb(0x21, 0x22, 0x23));
  return picture;
}

// Every byte of the two headers, as another program reads them.
const std::vector<std::uint8_t> kGoldenHeaders = {
    'B',  'M',               // signature
    0x4E, 0x00, 0x00, 0x00,  // file size 78 = 54 + 2 x 12
    0x00, 0x00, 0x00, 0x00,  // reserved
    0x36, 0x00, 0x00, 0x00,  // pixel data at 54
    0x28, 0x00, 0x00, 0x00,  // info header of 40 bytes
    0x03, 0x00, 0x00, 0x00,  // width 3
    0x02, 0x00, 0x00, 0x00,  // height 2: positive, rows bottom-up
    0x01, 0x00,              // one plane
    0x18, 0x00,              // 24 bits per pixel
    0x00, 0x00, 0x00, 0x00,  // no compression
    0x18, 0x00, 0x00, 0x00,  // image size 24
    0x23, 0x2E, 0x00, 0x00,  // 11811 pixels per metre along X
    0x23, 0x2E, 0x00, 0x00,  // and along Y
    0x00, 0x00, 0x00, 0x00,  // colours used: none
    0x00, 0x00, 0x00, 0x00,  // important colours: all
};

TEST(BmpWriter, WritesTheGoldenHeadersThenBottomUpRowsPaddedWithZeros) {
  const std::vector<std::uint8_t> bytes = EncodeBitmap24(ThreeByTwo(), 11811);
  ASSERT_EQ(bytes.size(), 78u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 54), kGoldenHeaders);
  const std::vector<std::uint8_t> rows = {
      0,    0,    0,    0, 0, 0, 0x23, 0x22, 0x21, 0, 0, 0,  // the bottom row first, blue green red
      0x13, 0x12, 0x11, 0, 0, 0, 0,    0,    0,    0, 0, 0,
  };
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 54, bytes.end()), rows);
}

TEST(BmpWriter, SavesTheBytesItEncodes) {
  testing_support::TTempFolder folder;
  SaveBitmap24(folder.File("p.bmp"), ThreeByTwo(), 11811);
  const std::vector<std::uint8_t> encoded = EncodeBitmap24(ThreeByTwo(), 11811);
  EXPECT_EQ(testing_support::ReadFileBytes(folder.File("p.bmp")), std::string(encoded.begin(), encoded.end()));
}

}  // namespace
}  // namespace leiterbahn

/*
 * Checks the built-in base icon at three depths: its base64 text, the chunks of the PNG which that
 * text decodes to, and the pixels of the decoded picture. basePng() feeds the last two and gives
 * an empty string when the text does not decode, which the chunk test catches by its size check
 * before it reads a byte.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/base64.h"
#include "iconify/base_icon.h"
#include "platform/image/image.h"

namespace {

struct Chunk {
  std::string type;
  std::string data;
};

// Reads a big-endian number, as PNG stores them: 00 00 02 00 gives 512. Each byte passes through
// uint8_t because char may be signed, and a byte from 0x80 up would otherwise spread its sign over
// the higher bits. The caller must make sure that four bytes are there.
uint32_t be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

std::string basePng() {
  auto bytes = dataWithBase64EncodedString(std::string(iconify::imgBase64));
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

TEST(BaseIcon, TextIsOneLineOfBase64EndingInPadding) {
  std::string text = iconify::imgBase64;
  EXPECT_EQ(text.find_first_of(" \n\r\t"), std::string::npos);
  EXPECT_EQ(text.size() % 4, 0u);
  EXPECT_EQ(text.back(), '=');
}

TEST(BaseIcon, PngHoldsExactlyHeaderPhysicalSizeOneImageChunkAndEnd) {
  std::string png = basePng();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  std::vector<Chunk> chunks;
  // A chunk is a length, a type, the data and a checksum, so it takes 12 bytes besides its data;
  // an empty one still takes 12. The walk starts after the 8-byte signature, and the condition
  // keeps the reads of length and type inside the file. The checksum is stepped over, not
  // compared.
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t length = be32(png, at);
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
    at += 12 + length;
  }
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[1].type, "pHYs");
  EXPECT_EQ(chunks[2].type, "IDAT");
  EXPECT_EQ(chunks[3].type, "IEND");
  const std::string& ihdr = chunks[0].data;
  EXPECT_EQ(be32(ihdr, 0), 512u);
  EXPECT_EQ(be32(ihdr, 4), 512u);
  EXPECT_EQ(ihdr.substr(8), std::string("\x08\x06\x00\x00\x00", 5));  // 8-bit RGBA, plain
  // 0x0b13 is 2835 pixels per metre each way, about 72 per inch; the last byte says that the unit
  // is the metre. The length 9 is given because the literal holds NUL bytes, at which it would
  // otherwise end.
  EXPECT_EQ(chunks[1].data, std::string("\x00\x00\x0b\x13\x00\x00\x0b\x13\x01", 9));
}

TEST(BaseIcon, PictureHasPageShadowLabelAndTransparentBackground) {
  auto image = platform::Image::decode(basePng());
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width(), 512);
  ASSERT_EQ(image->height(), 512);
  auto near = [](int value, int expected, int tolerance) {
    return std::abs(value - expected) <= tolerance;
  };
  // The page's grey gradient in the middle column.
  const std::pair<int, int> grey[] = {{10, 224}, {100, 231}, {200, 240}, {300, 249}, {470, 253}};
  for (auto [row, value] : grey) {
    platform::Rgba p = image->pixelAt(253, row);
    EXPECT_EQ(p.a, 255) << row;
    EXPECT_TRUE(p.r == p.g && p.g == p.b) << row;
    EXPECT_TRUE(near(p.r, value, 2)) << row << ": " << int(p.r);
  }
  // The shadow: black, fading out from the page's sides, foot and top.
  EXPECT_TRUE(near(image->pixelAt(75, 240).a, 121, 3));
  EXPECT_TRUE(near(image->pixelAt(48, 240).a, 1, 1));
  EXPECT_TRUE(near(image->pixelAt(432, 240).a, 121, 3));
  EXPECT_TRUE(near(image->pixelAt(253, 480).a, 159, 3));
  EXPECT_TRUE(near(image->pixelAt(253, 511).a, 2, 1));
  EXPECT_TRUE(near(image->pixelAt(253, 0).a, 16, 2));
  EXPECT_TRUE(near(image->pixelAt(253, 7).a, 87, 3));
  EXPECT_EQ(image->pixelAt(253, 480).r, 0);
  // Transparent outside page and shadow.
  EXPECT_EQ(image->pixelAt(0, 0).a, 0);
  EXPECT_EQ(image->pixelAt(20, 300).a, 0);
  EXPECT_EQ(image->pixelAt(500, 100).a, 0);
  // Nothing but gradient above the label.
  for (int row = 8; row < 386; row += 40) {
    // Rows 8, 48 and so on to 368, short of row 386 where the label's box begins. Row 8 is already
    // opaque page, while row 7 was still shadow above.
    platform::Rgba p = image->pixelAt(150, row);
    EXPECT_TRUE(p.r == p.g && p.g == p.b && p.a == 255) << row;
  }
  // The label: some blue in the at sign's box, dark grey in the letters' box, nothing outside.
  int blue = 0, darkGrey = 0;
  for (int y = 386; y <= 460; ++y)
    for (int x = 105; x <= 180; ++x) {
      platform::Rgba p = image->pixelAt(x, y);
      // Only exact matches count, so blended edge pixels are left out and the checks below ask for
      // a minimum: over 500 of the 5700 pixels in this box, and over 2000 of the 9880 in the next.
      if (p.r == 44 && p.g == 59 && p.b == 149) ++blue;
    }
  for (int y = 396; y <= 447; ++y)
    for (int x = 209; x <= 398; ++x) {
      platform::Rgba p = image->pixelAt(x, y);
      if (p.r == 87 && p.g == 87 && p.b == 87) ++darkGrey;
    }
  EXPECT_GT(blue, 500);
  EXPECT_GT(darkGrey, 2000);
  // Columns five pixels outside the two boxes: 100 and 185 around 105 to 180, 204 and 403 around
  // 209 to 398. Light grey there means that the label has not spread.
  for (int x : {100, 185, 204, 403}) {
    platform::Rgba p = image->pixelAt(x, 420);
    EXPECT_TRUE(p.r == p.g && p.g == p.b && p.r > 240) << x;
  }
}

// Decoding site icons: ICO files through their own directory, and every
// icon at a bounded size.
#include <gtest/gtest.h>

#include "platform/image/favicon_image.h"
#include "platform/image/ico_file.h"
#include "support/icon_check.h"
#include "support/test_server.h"

namespace {

using platform::Rgba;

const Rgba RED{255, 0, 0, 255}, GREEN{0, 160, 0, 255}, BLUE{0, 0, 255, 255},
    YELLOW{255, 255, 0, 255}, PURPLE{128, 0, 128, 255};

// Whether every sampled pixel of the image has the colour (noise does not).
bool allOfColour(const platform::Image& image, Rgba colour) {
  for (int y = 0; y < image.height(); y += std::max(1, image.height() / 8))
    for (int x = 0; x < image.width(); x += std::max(1, image.width() / 8))
      if (!colourNear(image.pixelAt(x, y), colour, 2)) return false;
  return true;
}

}  // namespace

TEST(FaviconImage, IcoFilesGiveTheEntryClosestToTheDrawnSize) {
  struct Case {
    const char* name;
    std::vector<IcoImage> images;
    int side;
    Rgba colour;
  };
  const Case cases[] = {
      // The common multi-size file: bitmaps for the small sizes, a PNG for 256.
      {"mixed",
       {{16, RED, false}, {32, GREEN, false}, {48, BLUE, false}, {256, YELLOW, true}},
       48,
       BLUE},
      {"mixed, only large ones",
       {{16, RED, false}, {128, PURPLE, true}, {256, YELLOW, true}},
       128,
       PURPLE},
      {"PNG only", {{256, YELLOW, true}, {64, GREEN, true}}, 64, GREEN},
      {"by ratio, 256 is nearer than 16", {{16, RED, true}, {256, YELLOW, true}}, 256, YELLOW},
      {"one PNG of 256", {{256, YELLOW, true}}, 256, YELLOW},
      {"one bitmap", {{16, RED, false}}, 16, RED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ico = icoFile(c.images);
    auto entry = platform::chooseIcoEntry(ico, platform::FAVICON_DRAWN_SIDE);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->width, c.side);
    auto icon = platform::decodeFaviconImage(ico);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width(), c.side);
    EXPECT_TRUE(allOfColour(*icon, c.colour));
  }
}

TEST(FaviconImage, DamagedIcoFilesGiveNoIcon) {
  std::string mixed = icoFile({{16, RED, false}, {48, BLUE, false}, {256, YELLOW, true}});
  std::string badCount = mixed;
  badCount[4] = char(200);  // more entries than the file holds
  std::string pointsOutside = icoFile({{48, BLUE, false}});
  pointsOutside[18] = char(0xF0);  // the entry's offset beyond the end
  std::string brokenPng = icoFile({{256, YELLOW, true}});
  brokenPng.replace(brokenPng.size() - 40, 20, std::string(20, '\x55'));
  for (const std::string& damaged :
       {mixed.substr(0, mixed.size() - 100), mixed.substr(0, 30), badCount, pointsOutside,
        brokenPng, std::string("\0\0\1\0\0\0", 6)}) {
    EXPECT_FALSE(platform::decodeFaviconImage(damaged).has_value());
  }
}

TEST(FaviconImage, IconsAreDecodedAtABoundedSize) {
  // A 150-byte drawing that claims 30000 x 30000 pixels is rendered at 256.
  std::string svgBomb =
      "<svg xmlns='http://www.w3.org/2000/svg' width='30000' height='30000'>"
      "<rect width='30000' height='30000' fill='#0000ff'/></svg>";
  auto svg = platform::decodeFaviconImage(svgBomb);
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->width(), platform::FAVICON_MAX_SIDE);
  EXPECT_EQ(svg->height(), platform::FAVICON_MAX_SIDE);
  EXPECT_TRUE(allOfColour(*svg, BLUE));

  // A raster larger than the bound keeps its proportions, scaled down.
  auto wide = platform::decodeFaviconImage(solidPng(1024, 512, 0, 160, 0));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->width(), 256);
  EXPECT_EQ(wide->height(), 128);
  EXPECT_TRUE(allOfColour(*wide, GREEN));

  // A raster of more pixels than may be decoded is refused from its header.
  EXPECT_FALSE(platform::decodeFaviconImage(solidPng(5000, 4000, 1, 2, 3)).has_value());

  EXPECT_FALSE(platform::decodeFaviconImage("\x89PNG\r\n\x1a\n then nothing").has_value());
}

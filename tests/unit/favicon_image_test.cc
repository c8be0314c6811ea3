// Decoding site icons: ICO files through their own directory, and every
// icon at a bounded size.
#include <gtest/gtest.h>

#include "platform/image/favicon_decoder.h"
#include "platform/image/favicon_image.h"
#include "platform/image/ico_file.h"
#include "platform/image/image_header.h"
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

namespace {
std::string be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string le(uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i));
  return out;
}
// Only the header of a PNG of that size (no pixel data follows).
std::string pngHeader(uint32_t width, uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
         std::string("\x08\x06\0\0\0", 5) + be32(0);
}
}  // namespace

// What a raster file claims is read from its first bytes; a claim of more
// pixels than may be decoded is refused before a decoder sees the file.
TEST(FaviconImage, RasterSizesAreReadFromHeadersAndHugeOnesRefused) {
  const std::string huge = pngHeader(20000, 20000);
  std::string icoAroundHuge = std::string("\0\0\1\0\1\0", 6) + std::string(1, '\0') +
                              std::string(1, '\0') + std::string(6, '\0') + le(huge.size(), 4) +
                              le(22, 4) + huge;
  struct Case {
    const char* name;
    std::string bytes;
    platform::ImageKind kind;
    long width, height;
  };
  const Case cases[] = {
      {"png", pngHeader(32, 16), platform::ImageKind::Png, 32, 16},
      {"gif", std::string("GIF89a") + le(40000, 2) + le(30000, 2), platform::ImageKind::Gif, 40000,
       30000},
      {"jpeg",
       std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) + std::string(10, '\0') +
           std::string("\xFF\xC0\0\x11\x08\x4E\x20\x4E\x20", 9) + std::string(8, '\0'),
       platform::ImageKind::Jpeg, 20000, 20000},
      {"bmp", std::string("BM") + std::string(12, '\0') + le(40, 4) + le(300, 4) + le(-200, 4),
       platform::ImageKind::Bmp, 300, 200},
      {"webp extended",
       std::string("RIFF") + le(30, 4) + "WEBPVP8X" + le(10, 4) + std::string(4, '\0') +
           le(19999, 3) + le(19999, 3),
       platform::ImageKind::WebP, 20000, 20000},
      {"ico around a huge png", icoAroundHuge, platform::ImageKind::Ico, 20000, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::imageKindOf(c.bytes), c.kind);
    auto size = platform::rasterSizeOf(c.bytes);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, c.width);
    EXPECT_EQ(size->height, c.height);
    if (c.width * c.height > platform::Image::MAX_DECODED_PIXELS) {
      EXPECT_FALSE(platform::decodeFaviconImage(c.bytes));
    }
  }
  // Formats icons do not come in are not decoded at all.
  EXPECT_EQ(platform::imageKindOf("II*\0tiff"), platform::ImageKind::Unknown);
  EXPECT_FALSE(platform::decodeFaviconImage("/* XPM */\nstatic char* x[] = {};"));
}

// An SVG is rendered by the program itself started as the decoder, bounded
// in CPU time: a filter that would cost minutes gives no icon, and no wait
// past the bound.
TEST(FaviconImage, DrawingsAreRenderedInABoundedChildProcess) {
  platform::setFaviconDecoderProgram(SNAPGLYPH_BINARY);
  auto blue = platform::decodeFaviconBounded(
      "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
      "<rect width='64' height='64' fill='#0000ff'/></svg>");
  ASSERT_TRUE(blue);
  EXPECT_EQ(blue->width(), 64);
  EXPECT_TRUE(allOfColour(*blue, BLUE));
  EXPECT_FALSE(platform::decodeFaviconBounded(
      "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><filter id='f'>"
      "<feTurbulence baseFrequency='0.01' numOctaves='100000'/></filter>"
      "<rect width='64' height='64' filter='url(#f)'/></svg>"));
  // Rasters are decoded in this process, as before.
  EXPECT_TRUE(platform::decodeFaviconBounded(solidPng(16, 16, 0, 0, 255)));
}

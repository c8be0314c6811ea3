// Images at other sizes and as straight RGBA: what the thumbnails and every
// PNG written are made of.
#include <gtest/gtest.h>

#include "platform/image/image.h"
#include "support/icon_check.h"

namespace {

using platform::CompositingOperation;
using platform::Image;
using platform::Rect;
using platform::Rgba;

const Rgba RED{255, 0, 0, 255}, HALF_BLUE{0, 0, 255, 128};

Image solid(int side, Rgba colour) {
  auto image = Image::create(side, side);
  image->fill(colour);
  return std::move(*image);
}

// A side x side board of single pixels: RED where x + y is even, HALF_BLUE
// where it is odd.
Image checkerboard(int side) {
  Image board = solid(side, RED);
  Image blue = solid(1, HALF_BLUE);
  for (int y = 0; y < side; ++y)
    for (int x = (y + 1) % 2; x < side; x += 2)
      board.drawImage(blue, Rect{double(x), double(y), 1, 1}, CompositingOperation::Copy, 1.0);
  return board;
}

// A smooth picture with every alpha from clear to opaque: four corner
// colours spread by cairo's filter.
Image gradient(int side) {
  auto corners = Image::create(2, 2);
  const Rgba colours[] = {{255, 0, 0, 255}, {0, 200, 40, 0}, {10, 20, 250, 90}, {250, 250, 0, 200}};
  for (int i = 0; i < 4; ++i)
    corners->drawImage(solid(1, colours[i]), Rect{double(i % 2), double(i / 2), 1, 1},
                       CompositingOperation::Copy, 1.0);
  auto picture = Image::create(side, side);
  picture->drawImage(*corners, Rect{0, 0, double(side), double(side)}, CompositingOperation::Copy,
                     1.0);
  return std::move(*picture);
}

// The colour weighed by its alpha, as stored: nearly clear pixels' straight
// colours magnify every rounding step.
Rgba premultiplied(Rgba c) {
  auto times = [a = c.a](uint8_t v) { return uint8_t((v * a + 127) / 255); };
  return Rgba{times(c.r), times(c.g), times(c.b), c.a};
}

}  // namespace

TEST(Image, HalvesAndQuartersAreMeansOfTheirBlocksWeighedByAlpha) {
  // Two red and two half-transparent blue pixels: by alpha the mean is two
  // thirds red, where a plain mean of straight colours would give half.
  const Rgba mean{170, 0, 85, 192};
  for (auto [side, to] : {std::pair{4, 2}, std::pair{8, 2}, std::pair{8, 1}}) {
    auto scaled = checkerboard(side).scaledTo(to, to);
    ASSERT_TRUE(scaled);
    ASSERT_EQ(scaled->width(), to);
    ASSERT_EQ(scaled->height(), to);
    for (int y = 0; y < to; ++y)
      for (int x = 0; x < to; ++x)
        EXPECT_TRUE(colourNear(scaled->pixelAt(x, y), mean, 1))
            << side << " to " << to << " at " << x << "," << y;
  }
}

TEST(Image, EveryScaleLooksLikeCairosFilter) {
  // Halvings (down to an odd size), a size no halving reaches and a squeeze
  // in one direction: against cairo drawing the same.
  struct Case {
    int side, width, height;
  };
  for (Case c : {Case{512, 256, 256}, Case{512, 128, 128}, Case{96, 48, 48}, Case{100, 25, 25},
                 Case{96, 40, 40}, Case{96, 48, 24}}) {
    Image picture = gradient(c.side);
    auto scaled = picture.scaledTo(c.width, c.height);
    auto drawn = Image::create(c.width, c.height);
    drawn->drawImage(picture, Rect{0, 0, double(c.width), double(c.height)},
                     CompositingOperation::Copy, 1.0);
    ASSERT_TRUE(scaled);
    ASSERT_EQ(scaled->width(), c.width);
    ASSERT_EQ(scaled->height(), c.height);
    int apart = 0;  // pixels more than 2 steps of a channel from cairo's
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        apart += !colourNear(premultiplied(scaled->pixelAt(x, y)),
                             premultiplied(drawn->pixelAt(x, y)), 2);
    EXPECT_EQ(apart, 0) << c.side << " to " << c.width << "x" << c.height;
  }
}

TEST(Image, RgbaPixelsAreTheStraightColours) {
  // Opaque, clear and partly transparent pixels, each in its own column.
  const Rgba colours[] = {{12, 34, 56, 255},   {0, 0, 0, 0},       {200, 100, 50, 128},
                          {255, 255, 255, 64}, {90, 180, 30, 250}, {250, 5, 128, 200}};
  const int count = int(std::size(colours));
  auto image = Image::create(count, 2);
  for (int i = 0; i < count; ++i)
    image->drawImage(solid(1, colours[i]), Rect{double(i), 0, 1, 2}, CompositingOperation::Copy,
                     1.0);
  std::vector<uint8_t> rgba = image->rgbaPixels();
  ASSERT_EQ(rgba.size(), size_t(count * 2 * 4));
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < count; ++i) {
      const uint8_t* p = &rgba[size_t(row * count + i) * 4];
      Rgba got{p[0], p[1], p[2], p[3]};
      // Premultiplied storage keeps a colour to within 255 / (2 x alpha).
      EXPECT_TRUE(colourNear(got, colours[i], 2)) << "column " << i;
      EXPECT_EQ(got, image->pixelAt(i, row)) << "column " << i;
    }
}

// Draws the built-in base icon: an empty document page with a soft shadow and
// a label ("@" and "HTTP") at its foot, 512 x 512 RGBA, written as a PNG with
// a 72 dpi pHYs chunk and a single IDAT.
//   Usage: draw_base_icon <output.png>
// The layout (pixel rows and columns from the top-left):
//   page    columns 76-431, rows 8-479, vertical grey gradient 224 -> 253
//   shadow  28 px left and right, 32 px below, 8 px above, black, alpha fading out
//   "@"     columns 105-180, rows 386-460, blue (44, 59, 149)
//   "HTTP"  columns 209-398, rows 396-447, grey 87, bold sans-serif
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <utility>

#include "platform/image/image.h"
#include "platform/image/png_encoder.h"

namespace {

constexpr int SIZE = 512;
constexpr int PAGE_LEFT = 76, PAGE_RIGHT = 431, PAGE_TOP = 8, PAGE_BOTTOM = 479;

// The page's grey at a row, interpolated through measured points.
double pageGrey(double row) {
  static const std::pair<double, double> points[] = {{10, 224},  {100, 231}, {200, 240},
                                                     {300, 249}, {380, 251}, {470, 253}};
  if (row <= points[0].first) return points[0].second;
  for (size_t i = 1; i < std::size(points); ++i) {
    if (row <= points[i].first) {
      auto [r0, g0] = points[i - 1];
      auto [r1, g1] = points[i];
      return g0 + (g1 - g0) * (row - r0) / (r1 - r0);
    }
  }
  return points[std::size(points) - 1].second;
}

// Exponential fall-off from `near` at distance 1 to `far` at distance `span`.
double falloff(double nearAlpha, double farAlpha, int span, int distance) {
  double k = std::log(nearAlpha / farAlpha) / (span - 1);
  return nearAlpha * std::exp(-k * (distance - 1));
}

// Shadow alpha (0-255) of a pixel outside the page.
double shadowAlpha(int x, int y) {
  int dx = x < PAGE_LEFT ? PAGE_LEFT - x : (x > PAGE_RIGHT ? x - PAGE_RIGHT : 0);
  if (dx > 28) return 0;
  double horizontal = dx == 0 ? 1.0 : falloff(121, 1, 28, dx) / 121.0;
  double vertical;
  double peak;
  if (y > PAGE_BOTTOM) {
    int dy = y - PAGE_BOTTOM;
    if (dy > 32) return 0;
    peak = 159;
    vertical = falloff(159, 2, 32, dy) / 159.0;
  } else if (y < PAGE_TOP) {
    peak = 87;
    vertical = falloff(87, 16, 8, PAGE_TOP - y) / 87.0;
  } else {
    peak = 121;
    vertical = 1.0;
  }
  if (dx == 0) return peak * vertical;
  if (y >= PAGE_TOP && y <= PAGE_BOTTOM) return 121 * horizontal;
  return peak * vertical * horizontal;
}

// Draws text scaled to fill the pixel box [x0, x1] x [y0, y1] exactly.
void drawFittedText(cairo_t* cr, const char* text, double x0, double y0, double x1, double y1,
                    double r, double g, double b) {
  cairo_save(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 100);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  double sx = (x1 - x0 + 1) / e.width, sy = (y1 - y0 + 1) / e.height;
  cairo_translate(cr, x0, y0);
  cairo_scale(cr, sx, sy);
  cairo_move_to(cr, -e.x_bearing, -e.y_bearing);
  cairo_set_source_rgb(cr, r / 255, g / 255, b / 255);
  cairo_show_text(cr, text);
  cairo_restore(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_base_icon <output.png>\n");
    return 2;
  }
  auto image = platform::Image::create(SIZE, SIZE);
  if (!image) return 1;
  cairo_surface_t* surface = image->surface();
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < SIZE; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < SIZE; ++x) {
      bool inPage = x >= PAGE_LEFT && x <= PAGE_RIGHT && y >= PAGE_TOP && y <= PAGE_BOTTOM;
      if (inPage) {
        auto grey = static_cast<uint32_t>(std::lround(pageGrey(y)));
        row[x] = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
      } else {
        auto alpha = static_cast<uint32_t>(std::lround(shadowAlpha(x, y)));
        row[x] = alpha << 24;  // black, premultiplied
      }
    }
  }
  cairo_surface_mark_dirty(surface);

  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  drawFittedText(cr, "@", 105, 386, 180, 460, 44, 59, 149);
  drawFittedText(cr, "HTTP", 209, 396, 398, 447, 87, 87, 87);
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  // The embedded Base64 text ends in exactly one "=", so the file's length
  // must leave 2 over when divided by 3: take the strongest compression that does.
  std::optional<std::string> png;
  for (int level = 9; level >= 1 && !(png && png->size() % 3 == 2); --level) {
    platform::PngOptions options;
    options.physicalSize72Dpi = true;
    options.compressionLevel = level;
    png = platform::encodePng(*image, options);
  }
  if (!png || png->size() % 3 != 2) return 1;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(png->data(), static_cast<std::streamsize>(png->size()));
  return out ? 0 : 1;
}

#include "platform/image/dead_link_mark.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

namespace platform {

namespace {

struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;

// Where the marks go on the base icon, in pixels of a 512 x 512 icon from
// the top left: the band covers the "@ HTTP" label of the page.
constexpr double BAND_X = 76, BAND_Y = 350, BAND_WIDTH = 356, BAND_HEIGHT = 122;
constexpr double DISC_X = 384, DISC_Y = 88, DISC_RADIUS = 64;
constexpr double MOST_TEXT_PIXELS = 84, TWO_LINE_PIXELS = 52, TEXT_MARGIN = 14;

void setRed(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0.80, 0.07, 0.07);
}

void drawDisc(cairo_t* cr) {
  cairo_new_path(cr);  // no line from where the words ended
  setRed(cr);
  cairo_arc(cr, DISC_X, DISC_Y, DISC_RADIUS, 0, 2 * 3.14159265358979);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 8);
  cairo_stroke(cr);
  // The "!" drawn, not set in a font: a bar and a dot.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 22);
  cairo_move_to(cr, DISC_X, DISC_Y - 34);
  cairo_line_to(cr, DISC_X, DISC_Y + 6);
  cairo_stroke(cr);
  cairo_arc(cr, DISC_X, DISC_Y + 34, 12, 0, 2 * 3.14159265358979);
  cairo_fill(cr);
}

// The font size at which the line fills the band's width, at most size.
double fittingSize(cairo_t* cr, const std::string& line, double size) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, line.c_str(), &extents);
  double room = BAND_WIDTH - 2 * TEXT_MARGIN;
  return extents.width > room ? size * room / extents.width : size;
}

void showCentred(cairo_t* cr, const std::string& line, double size, double centreY) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, line.c_str(), &extents);
  cairo_move_to(cr, BAND_X + (BAND_WIDTH - extents.width) / 2 - extents.x_bearing,
                centreY - extents.height / 2 - extents.y_bearing);
  cairo_show_text(cr, line.c_str());
}

void drawBand(cairo_t* cr, const std::string& words) {
  setRed(cr);
  cairo_rectangle(cr, BAND_X, BAND_Y, BAND_WIDTH, BAND_HEIGHT);
  cairo_fill(cr);
  std::string text = words;
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // One line as large as fits, or two where that makes the letters larger
  // (the words broken at the blank nearest their middle).
  double oneLine = fittingSize(cr, text, MOST_TEXT_PIXELS);
  size_t middle = std::string::npos;
  for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1))
    if (middle == std::string::npos ||
        std::abs(static_cast<double>(at) - text.size() / 2.0) <
            std::abs(static_cast<double>(middle) - text.size() / 2.0))
      middle = at;
  if (middle != std::string::npos) {
    std::string first = text.substr(0, middle), second = text.substr(middle + 1);
    double twoLines =
        std::min(fittingSize(cr, first, TWO_LINE_PIXELS), fittingSize(cr, second, TWO_LINE_PIXELS));
    if (twoLines > oneLine) {
      showCentred(cr, first, twoLines, BAND_Y + BAND_HEIGHT * 0.28);
      showCentred(cr, second, twoLines, BAND_Y + BAND_HEIGHT * 0.72);
      return;
    }
  }
  showCentred(cr, text, oneLine, BAND_Y + BAND_HEIGHT / 2);
}

}  // namespace

void drawDeadLinkMark(Image& icon, const std::string& words) {
  CairoPtr cr(cairo_create(icon.surface()));
  cairo_scale(cr.get(), icon.width() / 512.0, icon.height() / 512.0);
  drawBand(cr.get(), words);
  drawDisc(cr.get());
  cairo_surface_flush(icon.surface());
}

}  // namespace platform

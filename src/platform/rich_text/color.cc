/*
 * Represents a colour in the form it was created in: a name, a white level, RGB or HSB components.
 * Conversion to RGB happens on request, and hue, saturation and brightness are then derived from
 * that RGB result whatever the original form.
 */
#include "platform/rich_text/color.h"

#include <algorithm>
#include <cmath>

namespace platform {

Color Color::named(Name name) {
  Color c;
  c.kind_ = Kind::Named;
  c.name_ = name;
  return c;
}

// The meaning of the first three components depends on kind; the fourth is alpha.
Color Color::withComponents(Kind kind, float a, float b, float c, float alpha) {
  Color color;
  color.kind_ = kind;
  color.c_[0] = a;
  color.c_[1] = b;
  color.c_[2] = c;
  color.c_[3] = alpha;
  return color;
}

// A white colour keeps its unused components at 0, so that equality (which
// compares all four) holds between two whites of the same value.
Color Color::colorWithCalibratedWhite(float white, float alpha) {
  return withComponents(Kind::White, white, 0, 0, alpha);
}

Color Color::colorWithCalibratedHue(float hue, float saturation, float brightness, float alpha) {
  return withComponents(Kind::Hsb, hue, saturation, brightness, alpha);
}

Color Color::colorWithCalibratedRed(float red, float green, float blue, float alpha) {
  return withComponents(Kind::Rgb, red, green, blue, alpha);
}

// Colours of different kinds are unequal even if they look the same: the named red differs from
// RGB 1, 0, 0. Components are compared exactly, without tolerance.
bool Color::operator==(const Color& o) const {
  if (kind_ != o.kind_) return false;
  if (kind_ == Kind::Named) return name_ == o.name_;
  return std::equal(std::begin(c_), std::end(c_), std::begin(o.c_));
}

std::optional<RgbComponents> Color::colorUsingCalibratedRGB() const {
  switch (kind_) {
    case Kind::Named: {
      // Indexed by the numeric value of the name, so the rows must stay in the order of the Name
      // enumerators.
      static const RgbComponents table[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1},
                                            {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};
      return table[static_cast<int>(name_)];
    }
    case Kind::White:
      return RgbComponents{c_[0], c_[0], c_[0], c_[3]};
    case Kind::Rgb:
      return RgbComponents{c_[0], c_[1], c_[2], c_[3]};
    case Kind::Hsb: {
      double h = c_[0], s = c_[1], v = c_[2];
      // Hue wraps around the circle: 1.25 gives 7.5 and then 1.5, while -0.25 gives -1.5, which
      // the next line lifts to 4.5.
      double sector = std::fmod(h * 6.0, 6.0);
      if (sector < 0) sector += 6.0;
      int i = static_cast<int>(std::floor(sector));
      double f = sector - i;
      // p is the lowest channel, q falls and t rises across the sector. Hue 1/12 at full
      // saturation and brightness has sector 0 and f = 0.5, so t = 0.5 and the result is 1, 0.5,
      // 0.
      double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
      switch (i) {
        case 0:
          return RgbComponents{v, t, p, c_[3]};
        case 1:
          return RgbComponents{q, v, p, c_[3]};
        case 2:
          return RgbComponents{p, v, t, c_[3]};
        case 3:
          return RgbComponents{p, q, v, c_[3]};
        case 4:
          return RgbComponents{t, p, v, c_[3]};
        default:
          return RgbComponents{v, p, q, c_[3]};
      }
    }
  }
  return std::nullopt;
}

HsbComponents Color::getHueSaturationBrightness() const {
  auto rgb = colorUsingCalibratedRGB();
  if (!rgb) return {};
  double r = rgb->red, g = rgb->green, b = rgb->blue;
  double max = std::max({r, g, b}), min = std::min({r, g, b});
  double delta = max - min;
  HsbComponents hsb;
  hsb.brightness = max;
  hsb.saturation = max > 0 ? delta / max : 0;
  // Greys have no hue, and skipping them avoids dividing by zero.
  if (delta > 0) {
    double h;
    if (max == r)
      h = (g - b) / delta;
    else if (max == g)
      h = 2 + (b - r) / delta;
    else
      h = 4 + (r - g) / delta;
    h /= 6;
    // Hues between magenta and red come out negative: for 1, 0, 1 red is tested first, giving -1,
    // then -1/6, which becomes 5/6.
    if (h < 0) h += 1;
    hsb.hue = h;
  }
  return hsb;
}

}  // namespace platform

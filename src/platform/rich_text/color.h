// Colours of rich text. A colour remembers how it was made: two colours are
// equal when made by the same constructor with the same arguments.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct RgbComponents {
  double red = 0, green = 0, blue = 0, alpha = 1;
};

struct HsbComponents {
  double hue = 0, saturation = 0, brightness = 0;
};

class Color {
 public:
  static Color blackColor() { return named(Name::Black); }
  static Color redColor() { return named(Name::Red); }
  static Color greenColor() { return named(Name::Green); }
  static Color yellowColor() { return named(Name::Yellow); }
  static Color blueColor() { return named(Name::Blue); }
  static Color magentaColor() { return named(Name::Magenta); }
  static Color cyanColor() { return named(Name::Cyan); }
  static Color whiteColor() { return named(Name::White); }
  // Components 0-1, kept as 32-bit floats.
  static Color colorWithCalibratedWhite(float white, float alpha);
  static Color colorWithCalibratedHue(float hue, float saturation, float brightness, float alpha);
  static Color colorWithCalibratedRed(float red, float green, float blue, float alpha);

  bool operator==(const Color& other) const;

  // The colour in calibrated RGB (every colour here converts).
  std::optional<RgbComponents> colorUsingCalibratedRGB() const;
  // Hue, saturation and brightness of the calibrated RGB form (hue 0-1).
  HsbComponents getHueSaturationBrightness() const;

 private:
  enum class Name { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };
  enum class Kind { Named, White, Hsb, Rgb };
  static Color named(Name name);
  static Color withComponents(Kind kind, float a, float b, float c, float alpha);
  Kind kind_ = Kind::Named;
  Name name_ = Name::Black;
  float c_[4] = {0, 0, 0, 1};
};

}  // namespace platform

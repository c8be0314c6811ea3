// Fonts of rich text: a family, a point size and a weight counted as the
// platform's font manager does (regular 5, bold 9).
#pragma once

#include <string>

namespace platform {

inline constexpr int FONT_WEIGHT_REGULAR = 5;
inline constexpr int FONT_WEIGHT_BOLD = 9;
inline constexpr int FONT_TRAIT_BOLD = 2;
inline constexpr int FONT_TRAIT_UNBOLD = 4;

struct Font {
  std::string family;
  double pointSize = 13;
  int weight = FONT_WEIGHT_REGULAR;
  bool operator==(const Font&) const = default;

  static double systemFontSize() { return 13; }
  static Font systemFontOfSize(double size) {
    return Font{"DejaVu Sans", size, FONT_WEIGHT_REGULAR};
  }
};

// The font's weight; above 8 counts as bold.
inline int weightOfFont(const Font& font) {
  return font.weight;
}

// The font with the bold trait (2) added or the unbold trait (4) applied;
// other traits leave it unchanged.
inline Font convertFontToHaveTrait(Font font, int trait) {
  if (trait == FONT_TRAIT_BOLD) font.weight = FONT_WEIGHT_BOLD;
  if (trait == FONT_TRAIT_UNBOLD) font.weight = FONT_WEIGHT_REGULAR;
  return font;
}

}  // namespace platform

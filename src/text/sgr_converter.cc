/*
 * Maps SGR colour codes to colours and back, and tells which code ends the formatting another one
 * opened. From code to colour, the custom map is asked before the fixed table. From colour to
 * code, an exact match is tried first, again custom before fixed, and only then are HSB distances
 * compared. Those distances use the same code lookup, so custom colours also change which code is
 * nearest.
 */
#include "text/sgr_converter.h"

#include <cmath>
#include <limits>

namespace text {

using platform::Color;

namespace {

bool inRange(long code, long low, long high) {
  return code >= low && code <= high;
}

// The default colour of a code (black for codes the table does not name).
Color defaultColorForCode(long code) {
  // Foreground and background share a case because their codes differ by 10, which lets
  // sgrCodeForColor search the foreground codes alone.
  switch (code) {
    case 30:
    case 40:
      return Color::blackColor();
    case 31:
    case 41:
      return Color::redColor();
    case 32:
    case 42:
      return Color::greenColor();
    case 33:
    case 43:
      return Color::yellowColor();
    case 34:
    case 44:
      return Color::blueColor();
    case 35:
    case 45:
      return Color::magentaColor();
    case 36:
    case 46:
      return Color::cyanColor();
    case 37:
    case 47:
    case 97:
    case 107:
      return Color::whiteColor();
    case 90:
    case 100:
      return Color::colorWithCalibratedWhite(0.337f, 1.0f);
    case 91:
    case 101:
      return Color::colorWithCalibratedHue(1.0f, 0.4f, 1.0f, 1.0f);
    case 92:
    case 102:
      return Color::colorWithCalibratedHue(1.0f / 3, 0.4f, 1.0f, 1.0f);
    case 93:
    case 103:
      return Color::colorWithCalibratedHue(1.0f / 6, 0.4f, 1.0f, 1.0f);
    case 94:
    case 104:
      return Color::colorWithCalibratedHue(2.0f / 3, 0.4f, 1.0f, 1.0f);
    case 95:
    case 105:
      return Color::colorWithCalibratedHue(5.0f / 6, 0.4f, 1.0f, 1.0f);
    case 96:
    case 106:
      return Color::colorWithCalibratedHue(0.5f, 0.4f, 1.0f, 1.0f);
    default:
      return Color::blackColor();
  }
}

bool isForegroundKey(uint32_t code) {
  // Splits custom keys into two sides with nothing in between: 97 is foreground, while 107 and any
  // other key from 40 up is background.
  return code < 40 || inRange(code, 90, 97);
}

// Position in the tie-break list, or -1 when the code is not in it.
int tieRank(long code, bool foreground) {
  // Foreground codes, best first; the background side adds 10, so 31 and 41 both rank 0 on their
  // own side.
  static const long order[] = {31, 35, 34, 32, 36, 33};
  for (int i = 0; i < 6; ++i)
    if (order[i] + (foreground ? 0 : 10) == code) return i;
  return -1;
}

}  // namespace

HSB makeHSB(float hue, float saturation, float brightness) {
  return HSB{hue, saturation, brightness};
}

HSB getHSBFromColor(const Color& color) {
  if (!color.colorUsingCalibratedRGB()) return makeHSB(0, 0, 0);
  platform::HsbComponents c = color.getHueSaturationBrightness();
  return makeHSB(static_cast<float>(c.hue), static_cast<float>(c.saturation),
                 static_cast<float>(c.brightness));
}

bool floatsEqual(float a, float b, float epsilon) {
  float difference = a - b;
  // The comparison is strict, so with an epsilon of 0 even identical values count as different.
  return static_cast<double>(epsilon) > std::fabs(static_cast<double>(difference));
}

SgrConverter::SgrConverter()
    : font_(platform::Font::systemFontOfSize(platform::Font::systemFontSize())),
      ansiColors_(std::make_shared<AnsiColorMap>()),
      defaultStringColor_(Color::blackColor()) {}

bool SgrConverter::sgrCode(long e, long s) const {
  // A code is also ended by others of its own group, not just by a reset: 94 ends at 39 or at a
  // new 31, but not at 49. An opening code outside the groups, such as 2, is ended by nothing, not
  // even 0.
  if (s == 1 || s == 22) return e == 0 || e == 1 || e == 2 || e == 22;
  if (s == 4 || s == 21) return e == 0 || e == 4 || e == 21 || e == 24;
  if (inRange(s, 30, 37) || inRange(s, 90, 97))
    return e == 0 || inRange(e, 30, 37) || e == 39 || inRange(e, 90, 97);
  if (inRange(s, 40, 47) || inRange(s, 100, 107))
    return e == 0 || inRange(e, 40, 47) || e == 49 || inRange(e, 100, 107);
  return false;
}

Color SgrConverter::colorForSGRCode(long code) const {
  // Negative codes must be kept out, since the cast would turn -1 into a large, valid-looking key.
  if (ansiColors_ && code >= 0) {
    auto it = ansiColors_->find(static_cast<uint32_t>(code));
    if (it != ansiColors_->end()) return it->second;
  }
  return defaultColorForCode(code);
}

long SgrConverter::sgrCodeForColor(const Color& color, bool isForegroundColor) const {
  if (ansiColors_) {
    // The map runs in ascending key order, so the lowest code wins when several on one side share
    // a colour.
    for (const auto& [code, custom] : *ansiColors_)
      if (custom == color && isForegroundKey(code) == isForegroundColor) return code;
  }
  // White is found at 37, so 97 is not listed. Red asked for as a background matches 31 and
  // returns 41.
  static const long codes[] = {30, 31, 32, 33, 34, 35, 36, 37, 90, 91, 92, 93, 94, 95, 96};
  for (long code : codes) {
    if (defaultColorForCode(code) == color) return isForegroundColor ? code : code + 10;
  }
  return -1;
}

long SgrConverter::closestSGRCodeForColor(const std::optional<Color>& color,
                                          bool isForegroundColor) const {
  if (!color) return -1;
  long exact = sgrCodeForColor(*color, isForegroundColor);
  if (exact != -1) return exact;
  HSB target = getHSBFromColor(*color);
  std::vector<long> candidates;
  long base = isForegroundColor ? 30 : 40;
  for (long c = base; c <= base + 7; ++c) candidates.push_back(c);
  for (long c = base + 60; c <= base + 67; ++c) candidates.push_back(c);

  const float epsilon = 1e-6f;
  long best = -1;
  // Starting from the largest float lets the first candidate win on hue, which replaces the -1 in
  // best.
  float bestH = std::numeric_limits<float>::max(), bestS = bestH, bestB = bestH;
  for (long candidate : candidates) {
    HSB hsb = getHSBFromColor(colorForSGRCode(candidate));
    float dH = std::fabs(target.hue - hsb.hue);
    float dS = std::fabs(target.saturation - hsb.saturation);
    float dB = std::fabs(target.brightness - hsb.brightness);
    bool wins;
    // The distances are ranked, not summed: a hue off by 0.01 beats one off by 0.02 whatever the
    // saturation. Later components count only when the earlier ones tie within epsilon.
    if (!floatsEqual(dH, bestH, epsilon)) {
      wins = dH < bestH;
    } else if (!floatsEqual(dS, bestS, epsilon)) {
      wins = dS < bestS;
    } else if (!floatsEqual(dB, bestB, epsilon)) {
      wins = dB < bestB;
    } else {
      // On a full tie an unlisted candidate never displaces the earlier one. If custom colours
      // make 32 and 35 equal, 32 is met first, but 35 replaces it with rank 1 against 3.
      int mine = tieRank(candidate, isForegroundColor), theirs = tieRank(best, isForegroundColor);
      wins = mine >= 0 && (theirs < 0 || mine < theirs);
    }
    if (wins) {
      best = candidate;
      bestH = dH;
      bestS = dS;
      bestB = dB;
    }
  }
  return best;
}

}  // namespace text

/*
 * Checks the converter between SGR codes and platform colours on its own, without escaped text:
 * its defaults, which code ends which, the colour of a code, the exact or nearest code of a
 * colour, and the HSB helpers. Tests that use a converter build their own, because ansiColors()
 * hands out its live map. An entry written there changes later lookups in both directions, so the
 * order of lines within a test matters.
 */
#include <gtest/gtest.h>

#include "text/sgr_converter.h"

using platform::Color;

TEST(SgrConverter, Defaults) {
  text::SgrConverter converter;
  EXPECT_EQ(converter.font(), platform::Font::systemFontOfSize(platform::Font::systemFontSize()));
  EXPECT_TRUE(converter.ansiColors() && converter.ansiColors()->empty());
  EXPECT_EQ(converter.defaultStringColor(), Color::blackColor());
}

TEST(SgrConverter, EndingRule) {
  text::SgrConverter c;
  struct Case {
    long code, opener;
    bool ends;
  };
  // Ending depends on the pair. 31 ends 94 because normal and bright foregrounds replace each
  // other, while 49 leaves 31 alone, being a background code. 0 ends 22 but not 2, 38 or another
  // 0.
  const Case cases[] = {
      {39, 31, true},  {97, 31, true},  {49, 31, false}, {2, 1, true},   {24, 22, false},
      {0, 0, false},   {0, 2, false},   {22, 1, true},   {1, 1, true},   {0, 22, true},
      {24, 4, true},   {21, 4, true},   {4, 21, true},   {22, 4, false}, {31, 94, true},
      {107, 41, true}, {40, 100, true}, {39, 41, false}, {0, 38, false}, {5, 1, false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(c.sgrCode(k.code, k.opener), k.ends) << k.code << " " << k.opener;
}

TEST(SgrConverter, ColoursForCodesWithCustomEntries) {
  text::SgrConverter c;
  EXPECT_EQ(c.colorForSGRCode(97), c.colorForSGRCode(37));
  EXPECT_EQ(c.colorForSGRCode(38), Color::blackColor());
  EXPECT_EQ(c.colorForSGRCode(30), Color::blackColor());
  EXPECT_EQ(c.colorForSGRCode(200), Color::blackColor());
  EXPECT_EQ(c.colorForSGRCode(90), Color::colorWithCalibratedWhite(0.337f, 1.0f));
  EXPECT_EQ(c.colorForSGRCode(103), Color::colorWithCalibratedHue(1.0f / 6, 0.4f, 1.0f, 1.0f));
  Color custom = Color::colorWithCalibratedWhite(0.5f, 1.0f);
  (*c.ansiColors())[31] = custom;
  // Entries are keyed by the exact code: a custom 31 leaves its background twin 41 at the default
  // red.
  EXPECT_EQ(c.colorForSGRCode(31), custom);
  EXPECT_EQ(c.colorForSGRCode(41), Color::redColor());
  c.setAnsiColors(nullptr);  // absent map: no custom colours
  EXPECT_EQ(c.colorForSGRCode(31), Color::redColor());
}

TEST(SgrConverter, ExactCodes) {
  text::SgrConverter c;
  // 37 and 97 share one colour, so this also pins which of them is returned.
  EXPECT_EQ(c.sgrCodeForColor(Color::whiteColor(), true), 37);
  EXPECT_EQ(c.sgrCodeForColor(Color::whiteColor(), false), 47);
  EXPECT_EQ(c.sgrCodeForColor(Color::colorWithCalibratedHue(0.5f, 0.4f, 1.0f, 1.0f), false), 106);
  EXPECT_EQ(c.sgrCodeForColor(Color::colorWithCalibratedHue(0.5f, 0.4f, 1.0f, 0.9f), true), -1);
  Color custom = Color::colorWithCalibratedHue(0.1f, 0.2f, 0.3f, 1.0f);
  (*c.ansiColors())[92] = custom;
  // The flag limits the search to foreground or background codes, so a colour stored under 92 has
  // no background match.
  EXPECT_EQ(c.sgrCodeForColor(custom, true), 92);
  EXPECT_EQ(c.sgrCodeForColor(custom, false), -1);
}

TEST(SgrConverter, NearestCodes) {
  text::SgrConverter c;
  auto hsb = [](float h, float s, float b) { return Color::colorWithCalibratedHue(h, s, b, 1.0f); };
  struct Case {
    const char* name;
    Color colour;
    long foreground, background;
  };
  // Hue distance is linear: 0.95 lies 0.117 from magenta (0.833) but 0.95 from red (0), hence 35.
  // Hue 0.75 is midway between blue and magenta and goes to 35; 1/12 is midway between red and
  // yellow and goes to 31.
  const Case cases[] = {
      {"pure red", Color::redColor(), 31, 41},
      {"dark red", hsb(0, 1, 0.5f), 31, 41},
      {"hue 0.75 tie", hsb(0.75f, 1, 1), 35, 45},
      {"orange tie", hsb(1.0f / 12, 1, 1), 31, 41},
      {"dark grey", Color::colorWithCalibratedWhite(0.2f, 1), 90, 100},
      {"light grey", Color::colorWithCalibratedWhite(0.8f, 1), 37, 47},
      {"hue does not wrap", hsb(0.95f, 1, 1), 35, 45},
      {"pale green", hsb(1.0f / 3, 0.45f, 1), 92, 102},
      {"rgb blue", Color::colorWithCalibratedRed(0, 0, 0.9f, 1), 34, 44},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.closestSGRCodeForColor(k.colour, true), k.foreground) << k.name;
    EXPECT_EQ(c.closestSGRCodeForColor(k.colour, false), k.background) << k.name;
  }
  EXPECT_EQ(c.closestSGRCodeForColor(std::nullopt, true), -1);
  // Custom colours take part in the search.
  (*c.ansiColors())[33] = hsb(0.9f, 1, 1);
  // The custom hue 0.9 is 0.05 away, nearer than magenta at 0.117.
  EXPECT_EQ(c.closestSGRCodeForColor(hsb(0.95f, 1, 1), true), 33);
}

TEST(SgrConverter, HsbHelpers) {
  text::HSB h = text::getHSBFromColor(Color::colorWithCalibratedWhite(0.337f, 1));
  EXPECT_FLOAT_EQ(h.hue, 0);
  EXPECT_FLOAT_EQ(h.saturation, 0);
  EXPECT_FLOAT_EQ(h.brightness, 0.337f);
  text::HSB m = text::getHSBFromColor(Color::magentaColor());
  EXPECT_NEAR(m.hue, 5.0 / 6, 1e-6);
  EXPECT_TRUE(text::floatsEqual(0.1f, 0.1f + 5e-7f, 1e-6f));
  EXPECT_FALSE(text::floatsEqual(0.1f, 0.1f + 2e-6f, 1e-6f));
  // The difference must be strictly below the tolerance, so a tolerance of 0 rejects even equal
  // values.
  EXPECT_FALSE(text::floatsEqual(1, 1, 0));
  text::HSB made = text::makeHSB(0.25f, 0.5f, 0.75f);
  EXPECT_EQ(made.saturation, 0.5f);
}

// Both directions of the SGR conversion: escaped text to codes, runs and rich
// text, and rich text back to escaped text.
#include <gtest/gtest.h>

#include "base/utf16.h"
#include "text/sgr_converter.h"

using platform::AttributedString;
using platform::AttributeKey;
using platform::Color;
using platform::TextRange;

namespace {

const std::u16string ESC = u"\x1B";

// Makes failure messages readable by spelling out the escape character. The search can resume at
// the replaced spot because the inserted letters contain no escape character themselves.
std::string printable(const std::u16string& text) {
  std::string out = base::toUtf8(text);
  for (size_t at = out.find('\x1B'); at != std::string::npos; at = out.find('\x1B', at))
    out.replace(at, 1, "ESC");
  return out;
}

// Builds a sequence holding one code, the form the writer emits: it never joins codes with
// semicolons.
std::u16string sgr(int code) {
  return ESC + u"[" + base::toUtf16(std::to_string(code)) + u"m";
}

}  // namespace

TEST(SgrParsing, CodesAndCleanText) {
  text::SgrConverter c;
  struct Case {
    std::u16string input, clean;
    // Locations are UTF-16 offsets into the clean text, not the input. An emoji therefore counts
    // as two units, which puts the last case's 0 at 3.
    std::vector<text::CodeAndLocation> codes;
  };
  // An empty parameter reads as 0, so a lone semicolon yields two zeros. Characters that are
  // neither digits nor separators are skipped, making 3:1 into 31. Numbers wrap at 32 bits:
  // 4294967297 is 2^32 + 1 and becomes 1. A sequence cut off by the end of the text keeps the
  // codes already closed by a semicolon (1) and drops the unfinished one (3), and one that ends in
  // another letter, such as J, is removed without giving codes.
  const Case cases[] = {
      {u"plain text", u"plain text", {}},
      {ESC + u"[", ESC + u"[", {}},
      {ESC + u"[m", u"", {{0, 0}}},
      {ESC + u"[;m", u"", {{0, 0}, {0, 0}}},
      {ESC + u"[1;m", u"", {{1, 0}, {0, 0}}},
      {u"ab" + ESC + u"[1;31mcd" + ESC + u"[0mef", u"abcdef", {{1, 2}, {31, 2}, {0, 4}}},
      {u"one " + ESC + u"[2Jtwo", u"one two", {}},
      {ESC + u"[1" + ESC + u"[31m", u"31m", {}},
      {u"ab" + ESC + u"[1;3", u"ab", {{1, 2}}},
      {ESC + u"[3:1;?4mX", u"X", {{31, 0}, {4, 0}}},
      {ESC + u"[4294967297mX", u"X", {{1, 0}}},
      {u"\u00e9" + ESC + u"[1m\U0001F600" + ESC + u"[0m", u"\u00e9\U0001F600", {{1, 1}, {0, 3}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(printable(k.input));
    // The marker text shows whether the output was written: parsing replaces it, even with an
    // empty string, while absent input must leave it alone.
    std::u16string clean = u"untouched";
    auto codes = c.escapeCodesForString(k.input, &clean);
    ASSERT_TRUE(codes);
    EXPECT_EQ(printable(clean), printable(k.clean));
    EXPECT_EQ(*codes, k.codes);
  }
  std::u16string clean = u"untouched";
  EXPECT_FALSE(c.escapeCodesForString(std::nullopt, &clean));
  EXPECT_EQ(clean, u"untouched");
}

TEST(SgrParsing, RunsEndAtTheCodeThatEndsThem) {
  text::SgrConverter c;
  struct Expected {
    TextRange range;
    AttributeKey key;
  };
  struct Case {
    std::u16string input;
    std::vector<Expected> runs;
  };
  // A run starts at its code's location and stops at the first later code that ends it, or at the
  // end of the text. Codes such as 22 and 21 both end a run and open one, whereas 0, 39 and 49
  // open none. 38;5;196 is read as three separate codes, none of which ends 31, so the red covers
  // all four characters. A run closed where it began is kept with length 0.
  const Case cases[] = {
      {u"ab" + ESC + u"[1;31mcd" + ESC + u"[0mef",
       {{{2, 2}, AttributeKey::Font}, {{2, 2}, AttributeKey::ForegroundColor}}},
      {ESC + u"[1mbold" + ESC + u"[22mnormal",
       {{{0, 4}, AttributeKey::Font}, {{4, 6}, AttributeKey::Font}}},
      {ESC + u"[4mA" + ESC + u"[21mB",
       {{{0, 1}, AttributeKey::UnderlineStyle}, {{1, 1}, AttributeKey::UnderlineStyle}}},
      {ESC + u"[31mab" + ESC + u"[38;5;196mcd", {{{0, 4}, AttributeKey::ForegroundColor}}},
      {ESC + u"[1;0mab", {{{0, 0}, AttributeKey::Font}}},
      {u"x" + ESC + u"[44my" + ESC + u"[49mz" + ESC + u"[103m!",
       {{{1, 1}, AttributeKey::BackgroundColor}, {{3, 1}, AttributeKey::BackgroundColor}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(printable(k.input));
    auto runs = c.attributesForString(k.input, nullptr);
    ASSERT_TRUE(runs);
    // Must stop the test on a mismatch, since the loop below indexes both lists with the same i.
    ASSERT_EQ(runs->size(), k.runs.size());
    for (size_t i = 0; i < runs->size(); ++i) {
      EXPECT_EQ((*runs)[i].range, k.runs[i].range) << i;
      EXPECT_EQ((*runs)[i].attributeName, k.runs[i].key) << i;
    }
  }
  auto bold = c.attributesForString(ESC + u"[1mbold" + ESC + u"[22mnormal", nullptr);
  // Range and key cannot tell bold from normal, so the values are checked separately: weight 9
  // against 5, and underline style 1 for code 4 against 9 for code 21.
  EXPECT_EQ(platform::weightOfFont(std::get<platform::Font>((*bold)[0].attributeValue)), 9);
  EXPECT_EQ(platform::weightOfFont(std::get<platform::Font>((*bold)[1].attributeValue)), 5);
  auto underline = c.attributesForString(ESC + u"[4mA" + ESC + u"[21mB", nullptr);
  EXPECT_EQ(std::get<long>((*underline)[0].attributeValue), 1);
  EXPECT_EQ(std::get<long>((*underline)[1].attributeValue), 9);
}

TEST(SgrParsing, RichTextHasBaseAttributesAndRuns) {
  text::SgrConverter c;
  Color custom = Color::colorWithCalibratedWhite(0.25f, 1);
  (*c.ansiColors())[32] = custom;
  // 39 ends the colour but not the bold, so the last character returns to the base black while
  // keeping weight 9.
  auto text = c.attributedStringWithANSIEscapedString(u"a" + ESC + u"[32;1mbc" + ESC + u"[39md");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->string(), u"abcd");
  EXPECT_EQ(text->attributesAt(0).foregroundColor, Color::blackColor());
  EXPECT_EQ(text->attributesAt(1).foregroundColor, custom);
  EXPECT_EQ(text->attributesAt(3).foregroundColor, Color::blackColor());
  EXPECT_EQ(text->attributesAt(0).font->weight, 5);
  EXPECT_EQ(text->attributesAt(3).font->weight, 9);  // nothing ends the bold
  EXPECT_FALSE(c.attributedStringWithANSIEscapedString(std::nullopt));
}

TEST(SgrWriting, EscapedTextFromRichText) {
  text::SgrConverter c;
  // Text opens with one code for each of font, foreground, background and underline, in that
  // order, even when nothing is set.
  const std::u16string lead = sgr(22) + sgr(39) + sgr(49) + sgr(24);
  EXPECT_EQ(c.ansiEscapedStringWithAttributedString(AttributedString()), u"");
  EXPECT_EQ(printable(c.ansiEscapedStringWithAttributedString(AttributedString(u"hi"))),
            printable(lead + u"hi"));

  platform::Font regular = c.font(), bold = platform::convertFontToHaveTrait(regular, 2);
  AttributedString ab(u"ab");
  ab.addAttribute(AttributeKey::Font, regular, {0, 2});
  // Overrides the regular font on the second character only. After the opening codes just the
  // changes are written, so a single 1 precedes the b.
  ab.addAttribute(AttributeKey::Font, bold, {1, 1});
  EXPECT_EQ(printable(c.ansiEscapedStringWithAttributedString(ab)),
            printable(sgr(22) + sgr(39) + sgr(49) + sgr(24) + u"a" + sgr(1) + u"b"));
  AttributedString boldFirst(u"ab");
  boldFirst.addAttribute(AttributeKey::Font, bold, {0, 1});
  boldFirst.addAttribute(AttributeKey::Font, regular, {1, 1});
  EXPECT_EQ(printable(c.ansiEscapedStringWithAttributedString(boldFirst)),
            printable(sgr(1) + sgr(39) + sgr(49) + sgr(24) + u"a" + sgr(22) + u"b"));

  AttributedString coloured(u"xyz");
  coloured.addAttribute(AttributeKey::ForegroundColor, Color::redColor(), {0, 3});
  coloured.addAttribute(AttributeKey::BackgroundColor, Color::redColor(), {1, 1});
  // Style 2 has no code of its own and is written as 24. Its removal at y still counts as a
  // change, so 24 appears a second time.
  coloured.addAttribute(AttributeKey::UnderlineStyle, 2L, {0, 1});
  coloured.addAttribute(AttributeKey::UnderlineStyle, 9L, {2, 1});
  // No code has exactly this hue, so the writer falls back to the nearest one, 35.
  coloured.addAttribute(AttributeKey::ForegroundColor,
                        Color::colorWithCalibratedHue(0.75f, 1, 1, 1), {2, 1});
  EXPECT_EQ(printable(c.ansiEscapedStringWithAttributedString(coloured)),
            printable(sgr(22) + sgr(31) + sgr(49) + sgr(24) + u"x" + sgr(41) + sgr(24) + u"y" +
                      sgr(35) + sgr(49) + sgr(21) + u"z"));
}

TEST(SgrWriting, CodesAndLocations) {
  text::SgrConverter c;
  // A location equal to the text's length is valid and puts the code after the last character; the
  // next check shows that one beyond it is dropped.
  EXPECT_EQ(printable(c.ansiEscapedStringWithCodesAndLocations({{31, 0}, {0, 3}}, u"abc")),
            printable(sgr(31) + u"abc" + sgr(0)));
  EXPECT_EQ(printable(c.ansiEscapedStringWithCodesAndLocations({{31, 4}}, u"abc")), "abc");
  // Codes are placed by location whatever their order in the list, and those sharing a location
  // keep their given order, here 1 before 4.
  EXPECT_EQ(printable(c.ansiEscapedStringWithCodesAndLocations({{0, 2}, {1, 1}, {4, 1}}, u"abc")),
            printable(u"a" + sgr(1) + sgr(4) + u"b" + sgr(0) + u"c"));
}

TEST(SgrRoundTrip, ParsedTextWritesBackTheSameFormatting) {
  text::SgrConverter c;
  // Begins with the four opening codes the writer itself produces, then changes font and colour at
  // separate points, so that overlapping runs have to survive the trip.
  std::u16string original = sgr(22) + sgr(31) + sgr(49) + sgr(24) + u"red " + sgr(1) + u"bold" +
                            sgr(22) + sgr(39) + u" plain";
  auto rich = c.attributedStringWithANSIEscapedString(original);
  ASSERT_TRUE(rich);
  auto again =
      c.attributedStringWithANSIEscapedString(c.ansiEscapedStringWithAttributedString(*rich));
  ASSERT_TRUE(again);
  // Equal text makes the positions below comparable. Attributes are compared per character rather
  // than the escaped strings, since different code sequences can give the same formatting.
  ASSERT_EQ(again->string(), rich->string());
  for (size_t i = 0; i < rich->length(); ++i)
    EXPECT_EQ(again->attributesAt(i), rich->attributesAt(i)) << i;
}

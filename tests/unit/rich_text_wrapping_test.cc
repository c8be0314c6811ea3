/*
 * Checks the two edits made to release notes before they are printed: literal replacement and word
 * wrap. Both change the string in place, so each test builds its own, runs the edit and compares
 * the text as UTF-8 or UTF-16. Two tests look at attributes as well, since inserted text and
 * inserted breaks must not take on the formatting around them.
 */
#include <gtest/gtest.h>

#include "base/utf16.h"
#include "text/rich_text_wrapping.h"
#include "text/sgr_converter.h"

using platform::AttributedString;
using platform::TextRange;

namespace {
std::string wrapped(const std::u16string& text, unsigned width) {
  AttributedString s(text);
  text::wordWrapMutableAttrStr(&s, width);
  return base::toUtf8(s.string());
}
}  // namespace

TEST(Replace, LiteralLeftToRightWithoutRescanning) {
  struct Case {
    std::u16string text, search, replacement, expected;
  };
  // The search goes on behind each replacement: "aaa" has "aa" replaced at 0 and resumes at 2,
  // where one "a" is left, giving "ba". In the first case the inserted "aa" is not searched again,
  // which would never end. An empty search changes nothing.
  const Case cases[] = {
      {u"aXa", u"a", u"aa", u"aaXaa"},
      {u"aaa", u"aa", u"b", u"ba"},
      {u"abc", u"", u"x", u"abc"},
      {u"\u2022\tone\n\u2022\ttwo", u"\u2022\t", u"\u2022 ", u"\u2022 one\n\u2022 two"},
      {u"xyz", u"q", u"r", u"xyz"},
  };
  for (const Case& k : cases) {
    AttributedString text(k.text), replacement(k.replacement);
    text::replaceInMutableAttrStr(&text, k.search, &replacement);
    EXPECT_EQ(base::toUtf8(text.string()), base::toUtf8(k.expected));
  }
  // No search text, no replacement and no target: each of the three calls returns without changing
  // anything.
  AttributedString text(u"abc");
  AttributedString replacement(u"z");
  text::replaceInMutableAttrStr(&text, std::nullopt, &replacement);
  text::replaceInMutableAttrStr(&text, std::u16string(u"a"), nullptr);
  text::replaceInMutableAttrStr(nullptr, std::u16string(u"a"), &replacement);
  EXPECT_EQ(text.string(), u"abc");
}

TEST(Replace, InsertedTextKeepsItsOwnAttributes) {
  platform::Attributes red;
  red.foregroundColor = platform::Color::redColor();
  AttributedString text(u"a-b", red);
  // Created without attributes, so the "+" must stay uncoloured between two red neighbours.
  AttributedString plain(u"+");
  text::replaceInMutableAttrStr(&text, std::u16string(u"-"), &plain);
  EXPECT_EQ(text.string(), u"a+b");
  EXPECT_EQ(text.attributesAt(0).foregroundColor, platform::Color::redColor());
  EXPECT_FALSE(text.attributesAt(1).foregroundColor);
  EXPECT_EQ(text.attributesAt(2).foregroundColor, platform::Color::redColor());
}

TEST(WordWrap, Examples) {
  struct Case {
    std::u16string text;
    unsigned width;
    std::string expected;
  };
  // A break takes the place of the space it falls on. Text that starts with a bullet or two spaces
  // continues under a two-space indent, and a word longer than the line is cut: 16 letters at
  // width 5 give 5, 5, 5 and 1.
  const Case cases[] = {
      {u"aaaa bbbb cccc", 9, "aaaa\nbbbb cccc"},
      {u"aaaa bbbb cccc dd", 9, "aaaa\nbbbb cccc\n dd"},
      {u"\u2022 one two three", 10, "\u2022 one two\n  three"},
      {u"\u2022 abcdefghij", 10, "\u2022\n  abcdefghi\n  j"},
      {u"  indented text that wraps here", 12, "  indented\n  text that\n  wraps here"},
      {u"aaaa bbbb\ncccccc dd", 9, "aaaa\nbbbb\ncccccc dd"},
      {u"abcdefghijklmnop", 5, "abcde\nfghij\nklmno\np"},
      {u"short\nlines\nexactly9c", 9, "short\nlines\nexactly9c"},
      {u"aaaa bbbb\ncc", 9, "aaaa\nbbbb\ncc"},
      {u"a\tb", 20, "a    b"},
      {u"", 5, ""},
      {u"ab", 0, "\na\nb"},  // no room at all: a break before every character
  };
  for (const Case& k : cases)
    EXPECT_EQ(wrapped(k.text, k.width), k.expected) << base::toUtf8(k.text);
}

TEST(WordWrap, BreaksCarryNoAttributesSoFormattingRestartsAfterThem) {
  platform::Attributes bold;
  bold.font = platform::convertFontToHaveTrait(platform::Font::systemFontOfSize(13), 2);
  AttributedString text(u"aaaa bbbb", bold);
  text::wordWrapMutableAttrStr(&text, 5);
  // Fatal, because the codes expected below only make sense with the break in this place.
  ASSERT_EQ(text.string(), u"aaaa\nbbbb");
  text::SgrConverter converter;
  EXPECT_EQ(base::toUtf8(converter.ansiEscapedStringWithAttributedString(text)),
            "\x1B[1m\x1B[39m\x1B[49m\x1B[24maaaa\x1B[22m\n\x1B[1mbbbb");
}

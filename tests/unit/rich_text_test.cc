/*
 * Follows attributed text from single ranges up to terminal output. The first two tests set, query
 * and replace runs directly; the HTML tests import markup and compare the text, and in places the
 * attributes, that come out. The longest one sends a single string through import, bullet
 * replacement, word wrap and SGR conversion, each step changing what the next one reads. Positions
 * and lengths count UTF-16 units throughout.
 */
#include <gtest/gtest.h>

#include "base/utf16.h"
#include "platform/rich_text/attributed_string.h"
#include "text/rich_text_wrapping.h"
#include "text/sgr_converter.h"

using platform::AttributedString;
using platform::AttributeKey;
using platform::Color;
using platform::TextRange;

TEST(AttributedString, LongestEffectiveRangeIsClippedAndMergesEqualRuns) {
  AttributedString text(u"abcdefgh");
  text.addAttribute(AttributeKey::UnderlineStyle, 1L, {2, 2});
  // Units 2-3 and 4-5 get the same value in two calls; the query below must report them as the one
  // run {2, 4}.
  text.addAttribute(AttributeKey::UnderlineStyle, 1L, {4, 2});  // a second, equal run
  // A colour inside the underlined stretch must not cut the range reported for the underline.
  text.addAttribute(AttributeKey::ForegroundColor, Color::redColor(), {3, 1});
  TextRange range;
  EXPECT_EQ(text.attribute(AttributeKey::UnderlineStyle, 3, &range, {0, 8}),
            platform::AttributeValue(1L));
  EXPECT_EQ(range, (TextRange{2, 4}));
  // The limit covers units 3 to 7 and the run units 2 to 5, so what is left is 3 to 5, that is {3,
  // 3}.
  text.attribute(AttributeKey::UnderlineStyle, 3, &range, {3, 5});
  EXPECT_EQ(range, (TextRange{3, 3}));
  // Where the attribute is absent the range still matters: it tells how far the absence reaches.
  EXPECT_FALSE(text.attribute(AttributeKey::UnderlineStyle, 0, &range, {0, 8}));
  EXPECT_EQ(range, (TextRange{0, 2}));
  EXPECT_FALSE(text.attribute(AttributeKey::UnderlineStyle, 7, &range, {6, 2}));
  EXPECT_EQ(range, (TextRange{6, 2}));
}

TEST(AttributedString, ReplaceKeepsSurroundingRunsAndCountsUtf16) {
  AttributedString text(u"x\U0001F600y");
  // The emoji is a surrogate pair, so the length is 1 + 2 + 1.
  EXPECT_EQ(text.length(), 4u);
  text.addAttribute(AttributeKey::UnderlineStyle, 9L, {0, 4});
  // Covers both halves of the pair. The two new units bring no underline and do not take over the
  // one around them, so units 0 and 3 keep theirs and 1 has none.
  text.replaceCharactersInRange({1, 2}, AttributedString(u"--"));
  EXPECT_EQ(text.string(), u"x--y");
  EXPECT_EQ(text.attributesAt(0).underlineStyle, 9);
  EXPECT_FALSE(text.attributesAt(1).underlineStyle);
  EXPECT_EQ(text.attributesAt(3).underlineStyle, 9);
  text.appendAttributedString(AttributedString(u"!"));
  EXPECT_EQ(text.string(), u"x--y!");
  text.replaceCharactersInRange({0, 5}, AttributedString());
  EXPECT_EQ(text.length(), 0u);
}

TEST(HtmlImport, ReleaseNotesBecomeWrappedColouredTerminalText) {
  const std::string html =
      "<html><head><title>ignored</title><style>p{}</style></head><body>"
      "<h2>Version 0.9.10</h2>"
      "<p>This release   makes icons   <b>sharper</b> &amp; faster.</p>"
      "<ul><li>Fixed a crash when a page shows an <font color=\"red\">alert</font> dialog "
      "while it loads, which could stop the whole run</li>"
      "<li><span style=\"color: #0000ff\">Blue</span> links are <u>underlined</u></li></ul>"
      "</body></html>";
  AttributedString notes = platform::attributedStringWithHTML(html);
  EXPECT_EQ(base::toUtf8(notes.string()),
            "Version 0.9.10\n\nThis release makes icons sharper & faster.\n\n"
            "\u2022\tFixed a crash when a page shows an alert dialog while it loads, which could "
            "stop the whole run\n\u2022\tBlue links are underlined\n");

  // The tab has to go before the wrap, which turns tabs into spaces: afterwards the search for
  // bullet and tab would find nothing.
  AttributedString plainBullet(u"\u2022 ");
  text::replaceInMutableAttrStr(&notes, std::u16string(u"\u2022\t"), &plainBullet);
  // The first item reaches 77 units with "could"; " stop" would make it 82, so the break falls
  // between them.
  text::wordWrapMutableAttrStr(&notes, 80);
  text::SgrConverter converter;
  std::string terminal = base::toUtf8(converter.ansiEscapedStringWithAttributedString(notes));
  const std::string E = "\x1B[";
  // The plain bullets and the inserted break carry no font, so the font code
  // goes back to normal (22) before each and again after it.
  EXPECT_EQ(terminal, E + "1m" + E + "39m" + E + "49m" + E + "24mVersion 0.9.10" + E +
                          "22m\n\nThis release makes icons " + E + "1msharper" + E +
                          "22m & faster.\n\n" + E + "22m\u2022 " + E +
                          "22mFixed a crash when a page shows an " + E + "31malert" + E +
                          "39m dialog while it loads, which could" + E + "22m\n  " + E +
                          "22mstop the whole run\n" + E + "22m\u2022 " + E + "22m" + E + "34mBlue" +
                          E + "39m links are " + E + "4munderlined" + E + "24m\n");
}

TEST(HtmlImport, ListsBreaksEntitiesCharsetsAndBadInput) {
  auto text = [](const std::string& html) {
    return base::toUtf8(platform::attributedStringWithHTML(html).string());
  };
  EXPECT_EQ(text("<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>"),
            "\u2022\ta\n\t\u2022\tb\n\u2022\tc\n");
  EXPECT_EQ(text("<ol><li>one</li><li>two</li></ol>"), "1.\tone\n2.\ttwo\n");
  EXPECT_EQ(text("line<br>next &lt;tag&gt; &eacute;&#8364;"), "line\nnext <tag> \u00e9\u20ac\n");
  EXPECT_EQ(text("caf\xC3\xA9"), "caf\u00e9\n");  // UTF-8 when the document names no charset
  // The lone byte E9 is no valid UTF-8; it becomes é only because the document names its charset.
  EXPECT_EQ(text("<meta charset=\"iso-8859-1\"><p>caf\xE9</p>"), "caf\u00e9\n");
  EXPECT_EQ(text("<pre>a  b\n c</pre>"), "a  b\n c\n");
  EXPECT_EQ(text(""), "");
  // The length is given because the bytes begin with a NUL, at which a plain C string would end.
  // Only the absence of NULs is checked, not what text such input gives.
  EXPECT_EQ(text(std::string("\x00\xff\xfe<<<>>>\x01", 10)).find('\x00'), std::string::npos);
  AttributedString bold = platform::attributedStringWithHTML("<strong>x</strong>y");
  EXPECT_EQ(bold.attributesAt(0).font->weight, 9);
  EXPECT_EQ(bold.attributesAt(1).font->weight, 5);
  // Without a colour in the markup the attribute stays unset rather than holding a default colour.
  EXPECT_FALSE(bold.attributesAt(1).foregroundColor);
}

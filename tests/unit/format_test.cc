/*
 * Checks how text is built from a format and its arguments, and how durations in seconds are
 * worded. Arguments are taken in order, and characters in them that could steer a terminal come
 * out as visible escapes, while the format's own bytes pass unchanged.
 */
#include <gtest/gtest.h>

#include "base/format.h"

TEST(Format, ConversionsInsertTheirArguments) {
  std::optional<std::string> absent;
  base::ErrorValue error{"net", -105, "net::ERR_NAME_NOT_RESOLVED", {}};
  EXPECT_EQ(formatString("a %@ b", {std::string("x")}), "a x b");
  // An argument that is present but empty prints as (null), unlike one missing from the list,
  // which prints nothing.
  EXPECT_EQ(formatString("%@", {absent}), "(null)");
  EXPECT_EQ(formatString("%s|%d|%i", {"text", -3, 42}), "text|-3|42");
  EXPECT_EQ(formatString("100%% %d", {7}), "100% 7");
  EXPECT_EQ(formatString("%@", {error}),
            "Error Domain=net Code=-105 \"net::ERR_NAME_NOT_RESOLVED\"");
  EXPECT_EQ(formatString("%@", {base::StringDictionary{{"URL", "u"}, {"a", "b"}}}),
            "{URL = \"u\"; a = \"b\";}");
  EXPECT_EQ(formatString("caf\xC3\xA9 %@", {std::string("\xE2\x80\xA2")}),
            "caf\xC3\xA9 \xE2\x80\xA2");
  // %d takes a signed 32-bit value.
  EXPECT_EQ(formatString("%d", {int64_t(4294967297)}), "1");
}

TEST(Format, MissingArgumentsAndUnknownConversionsAreHarmless) {
  EXPECT_EQ(formatString("%@ and %@", {std::string("one")}), "one and ");
  // A conversion it does not know and a lone percent sign at the end stay as written.
  EXPECT_EQ(formatString("%x %", {}), "%x %");
}

TEST(Format, TextFromOutsideCannotActOnTheTerminal) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain name.webloc", "plain name.webloc"},
      {"caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x98\x80"},
      {"\x1b]0;owned\x07\x1b[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
      {"done\rFAIL", "done\\x0dFAIL"},
      {"two\nlines\ttab", "two\\x0alines\\x09tab"},
      {"del\x7f", "del\\x7f"},
      {"csi \xC2\x9B"
       "31m",
       "csi \\u009b31m"},
      {"gnp.\xE2\x80\xAE"
       "exe",
       "gnp.\\u202eexe"},
      {"isolate \xE2\x81\xA6x\xE2\x81\xA9", "isolate \\u2066x\\u2069"},
      {"latin1 \xE9t\xE9", "latin1 \\xe9t\\xe9"},
      {"cut \xE2\x80", "cut \\xe2\\x80"},
      {std::string("nul\0end", 7), "nul\\x00end"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(formatString("%@", {text}), shown) << shown;
  EXPECT_EQ(formatString("%s", {"a\x1b[31m"}), "a\\x1b[31m");
  // The format itself is ours and written as it stands; a block of lines
  // keeps its line feeds and tabs, and nothing else.
  EXPECT_EQ(formatString("\x1b[1m%@\n", {std::string("a")}), "\x1b[1ma\n");
  EXPECT_EQ(formatString("%@", {TextBlock{"one\n\ttwo\x1b[K\r"}}), "one\n\ttwo\\x1b[K\\x0d");
}

TEST(Format, SecondsReadAsPeopleSayThem) {
  // Only this case is singular; larger values stay in seconds and are not turned into minutes or
  // days.
  EXPECT_EQ(base::secondsText(1), "1 second");
  EXPECT_EQ(base::secondsText(60), "60 seconds");
  EXPECT_EQ(base::secondsText(1.5), "1.5 seconds");
  EXPECT_EQ(base::secondsText(0.25), "0.25 seconds");
  EXPECT_EQ(base::secondsText(86400), "86400 seconds");
}

#include <gtest/gtest.h>

#include "base/format.h"

TEST(Format, ConversionsInsertTheirArguments) {
  std::optional<std::string> absent;
  base::ErrorValue error{"net", -105, "net::ERR_NAME_NOT_RESOLVED", {}};
  EXPECT_EQ(formatString("a %@ b", {std::string("x")}), "a x b");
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
  EXPECT_EQ(formatString("%x %", {}), "%x %");
}

/*
 * Checks base64 in both directions against fixed texts and bytes. The strict decoder refuses
 * characters foreign to base64 other than white space, while the lenient one skips them; several
 * inputs stand in both tables to show the difference.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/base64.h"

namespace {
std::optional<std::string> decode(const std::string& text) {
  auto bytes = dataWithBase64EncodedString(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}
}  // namespace

TEST(Base64, Decode) {
  // Padding inside the text is passed over: QQ==QQ== reads as QQQQ, four times the value 16, which
  // makes the bytes 41 04 10. In QR== the four bits left after the first byte are dropped. A NUL
  // ends the text, so only YW is read.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"YWJj", "abc"},
      {"YWJjZA", "abcd"},
      {"YWJjZA==", "abcd"},
      {"YW Jj\n", "abc"},
      {"QQ==QQ==", std::string("\x41\x04\x10", 3)},
      {"QR==", "A"},
      {"YWJjZ", std::nullopt},
      {"YWJj!", std::nullopt},
      {"===", ""},
      {" \t\r\n", ""},
      {"", ""},
      {"YWJj\xC3\xA9", std::nullopt},
      {std::string("YW\0Jj", 5), "a"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(decode(text), expected) << text;
}

TEST(Base64, AbsentTextIsAProgrammingError) {
  EXPECT_THROW(dataWithBase64EncodedString(std::nullopt), std::invalid_argument);
}

TEST(Base64, EncodeAndRoundTrip) {
  auto encode = [](const std::string& s) {
    return *base64Encoding(ByteBuffer(s.begin(), s.end()));
  };
  EXPECT_EQ(encode("abc"), "YWJj");
  EXPECT_EQ(encode("abcd"), "YWJjZA==");
  EXPECT_EQ(encode("ab"), "YWI=");
  EXPECT_EQ(encode(""), "");
  // Each byte value once, NUL included; 256 is 85 threes and one over, so the padded ending is
  // covered too.
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  EXPECT_EQ(decode(encode(all)), all);
}

TEST(Base64, LenientDecodingSkipsWhatIsNotBase64) {
  // Here the NUL is skipped, giving abc where the strict decoder stops at a, and YWJjZ loses its
  // last symbol instead of being refused.
  const std::pair<std::string, std::string> cases[] = {
      {"YWJj", "abc"},
      {"YWJjZA==", "abcd"},
      {"YW\r\nJj!\xC3\xA9", "abc"},  // line breaks, punctuation and non-ASCII skipped
      {"YWJjZ", "abc"},              // a last lone symbol is dropped
      {std::string("YW\0Jj", 5), "abc"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(decodeBase64Text(text), expected) << text;
}

#include <gtest/gtest.h>

#include "update/version_number.h"

TEST(VersionNumber, CompareTableAndAntisymmetry) {
  struct Case {
    std::optional<std::string> a, b;
    int expected;
  };
  const Case cases[] = {
      {"0.9.9", "0.9.10", -1},
      {"1.2", "1.10", -1},
      {"1.0", "1.0.0", 0},
      {"1.0", "1.0.1", -1},
      {"2", "1.9.9", 1},
      {"1.x", "1.0", 0},
      {"1.2beta", "1.2", 0},
      {"", "0", 0},
      {std::nullopt, "1", 0},
      {"1", std::nullopt, 0},
      {"1..2", "1.0.2", 0},
      {" 3", "+3", 0},
      {"-1", "0", -1},
      {"99999999999", "2147483647", 0},
      {"-99999999999", "-2147483648", 0},
      {"0.9.9", "0.9.9", 0},
      {"10", "9", 1},
      {"1.2.3.4", "1.2.3", 1},
      {"a", "b", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.value_or("(absent)") + " vs " + c.b.value_or("(absent)"));
    EXPECT_EQ(update::versionNumberCompare(c.a, c.b), c.expected);
    EXPECT_EQ(update::versionNumberCompare(c.b, c.a), -c.expected);
  }
}

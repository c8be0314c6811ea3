#include <gtest/gtest.h>

#include "platform/path.h"

TEST(Path, Standardize) {
  const std::string home = platform::homeFolder();
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b", "/a/b"},
      {"/a//b///c", "/a/b/c"},
      {"/a/./b/.", "/a/b"},
      {"/a/b/", "/a/b"},
      {"/a/b/../c", "/a/c"},
      {"/../..", "/"},
      {"/", "/"},
      {"//", "/"},
      {"a/../b", "a/../b"},
      {"./a", "a"},
      {"a/./b//", "a/b"},
      {".", "."},
      {"~", home},
      {"~/x/", home + "/x"},
      {"~nosuchuser123/x", "~nosuchuser123/x"},
      {"a~/b", "a~/b"},
      {"", ""},
      {"/a/b/..", "/a"},
      {"-v", "-v"},
      {"/x.webloc", "/x.webloc"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(platform::standardizePath(in), out) << in;
}

TEST(Path, Components) {
  EXPECT_EQ(platform::pathExtension("/a/b.webloc"), "webloc");
  EXPECT_EQ(platform::pathExtension("/a/b.WEBLOC"), "WEBLOC");
  EXPECT_EQ(platform::pathExtension("/a.b/c"), "");
  EXPECT_EQ(platform::pathExtension("x.tar.gz"), "gz");
  EXPECT_EQ(platform::pathExtension(".webloc"), "");
  EXPECT_EQ(platform::pathExtension("a.webloc/"), "webloc");
  EXPECT_EQ(platform::deletingLastPathComponent("/a/b"), "/a");
  EXPECT_EQ(platform::deletingLastPathComponent("/a"), "/");
  EXPECT_EQ(platform::deletingLastPathComponent("a"), "");
  EXPECT_EQ(platform::lastPathComponent("/a/b/"), "b");
  EXPECT_EQ(platform::appendingPathComponent("/a", "b"), "/a/b");
  EXPECT_EQ(platform::appendingPathComponent("/", "b"), "/b");
}

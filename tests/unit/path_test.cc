#include <gtest/gtest.h>

#include "base/path.h"

TEST(Path, Standardize) {
  const std::string home = base::homeFolder();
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
  for (const auto& [in, out] : cases) EXPECT_EQ(base::standardizePath(in), out) << in;
}

TEST(Path, Components) {
  EXPECT_EQ(base::pathExtension("/a/b.webloc"), "webloc");
  EXPECT_EQ(base::pathExtension("/a/b.WEBLOC"), "WEBLOC");
  EXPECT_EQ(base::pathExtension("/a.b/c"), "");
  EXPECT_EQ(base::pathExtension("x.tar.gz"), "gz");
  EXPECT_EQ(base::pathExtension(".webloc"), "");
  EXPECT_EQ(base::pathExtension("a.webloc/"), "webloc");
  EXPECT_EQ(base::deletingLastPathComponent("/a/b"), "/a");
  EXPECT_EQ(base::deletingLastPathComponent("/a"), "/");
  EXPECT_EQ(base::deletingLastPathComponent("a"), "");
  EXPECT_EQ(base::lastPathComponent("/a/b/"), "b");
  EXPECT_EQ(base::appendingPathComponent("/a", "b"), "/a/b");
  EXPECT_EQ(base::appendingPathComponent("/", "b"), "/b");
}

/*
 * Compares the base path helpers with exact strings: tidying a path, taking it apart and joining
 * it, and turning a colon-separated variable into a list of folders. The first and last tests run
 * tables of cases, the middle one single calls. The last test changes the process environment
 * under a variable of its own and unsets it when it ends.
 */
#include <gtest/gtest.h>

#include "base/path.h"

TEST(Path, Standardize) {
  // Taken from the library under test, so the "~" cases hold for whichever user runs them.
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
  // A leading dot belongs to the name: with nothing before it there is no extension.
  EXPECT_EQ(base::pathExtension(".webloc"), "");
  EXPECT_EQ(base::pathExtension("a.webloc/"), "webloc");
  EXPECT_EQ(base::deletingLastPathComponent("/a/b"), "/a");
  EXPECT_EQ(base::deletingLastPathComponent("/a"), "/");
  // A single relative component has nothing above it, so the result is empty, while "/a" stops at
  // the root.
  EXPECT_EQ(base::deletingLastPathComponent("a"), "");
  EXPECT_EQ(base::lastPathComponent("/a/b/"), "b");
  EXPECT_EQ(base::appendingPathComponent("/a", "b"), "/a/b");
  EXPECT_EQ(base::appendingPathComponent("/", "b"), "/b");
}

TEST(Path, SystemFoldersOfTheBaseDirectories) {
  struct Case {
    const char* value;  // nullptr: not set
    std::vector<std::string> folders;
  } cases[] = {
      {nullptr, {"/usr/local/share", "/usr/share"}},
      {"", {"/usr/local/share", "/usr/share"}},
      {"/a:/b/c", {"/a", "/b/c"}},
      // Empty and relative entries are no folders of the system's.
      {"::/a:relative:/b:", {"/a", "/b"}},
  };
  for (const Case& c : cases) {
    // setenv needs a string, so the unset case has to remove the variable instead.
    if (c.value)
      ::setenv("SNAPGLYPH_TEST_DIRS", c.value, 1);
    else
      ::unsetenv("SNAPGLYPH_TEST_DIRS");
    EXPECT_EQ(base::xdgSystemFolders("SNAPGLYPH_TEST_DIRS", "/usr/local/share:/usr/share"),
              c.folders)
        << (c.value ? c.value : "(unset)");
  }
  ::unsetenv("SNAPGLYPH_TEST_DIRS");
}

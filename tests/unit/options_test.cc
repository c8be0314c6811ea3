#include <gtest/gtest.h>

#include "base/path.h"
#include "main/options.h"

TEST(Options, ScanTable) {
  struct Case {
    std::vector<std::string> args;
    bool update, list, add, force, verbose, noFavicon, java, js, plugIns;
    double delay;
    std::string path;
  };
  const Case cases[] = {
      {{"/x"}, false, false, false, false, false, false, false, true, false, 0, "/x"},
      {{"-u", "-w", "-a"}, true, true, true, false, false, false, false, true, false, 0, "-a"},
      {{"-v", "-u"}, false, false, false, false, true, false, false, true, false, 0, "-u"},
      {{"-a"}, false, false, true, false, false, false, false, true, false, 0, "-a"},
      {{"file.webloc", "-v"}, false, false, false, false, true, false, false, true, false, 0, "-v"},
      {{"-js", "+js", "/p"}, false, false, false, false, false, false, false, true, false, 0, "/p"},
      {{"+js", "-js", "+j", "+p", "-ni", "-f", "/p"},
       false,
       false,
       false,
       true,
       false,
       true,
       true,
       false,
       true,
       0,
       "/p"},
      {{"+j", "-j", "+p", "-p", "/p"},
       false,
       false,
       false,
       false,
       false,
       false,
       false,
       true,
       false,
       0,
       "/p"},
      {{"-d", "3", "-d", "7", "/p"},
       false,
       false,
       false,
       false,
       false,
       false,
       false,
       true,
       false,
       7,
       "/p"},
      {{"-d", "-v", "/p"}, false, false, false, false, true, false, false, true, false, 0, "/p"},
      {{"/p", "-d"}, false, false, false, false, false, false, false, true, false, 0, "-d"},
      {{"-F", "-V", "--v", "-w "},
       false,
       false,
       false,
       false,
       false,
       false,
       false,
       true,
       false,
       0,
       "-w "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunOptions o = scanArguments(c.args);
    EXPECT_EQ(o.firstArgumentIsUpdate, c.update);
    EXPECT_EQ(o.listAgents, c.list);
    EXPECT_EQ(o.addAgent, c.add);
    EXPECT_EQ(o.force, c.force);
    EXPECT_EQ(o.verbose, c.verbose);
    EXPECT_EQ(o.noFavicon, c.noFavicon);
    EXPECT_EQ(o.java, c.java);
    EXPECT_EQ(o.javaScript, c.js);
    EXPECT_EQ(o.plugIns, c.plugIns);
    EXPECT_EQ(o.delaySec, c.delay);
    EXPECT_EQ(o.path, c.path);
  }
}

TEST(Options, PathArgumentIsStandardised) {
  EXPECT_EQ(scanArguments({"-f", "/a//b/./c/"}).path, "/a/b/c");
  EXPECT_EQ(scanArguments({"~/Links"}).path, base::homeFolder() + "/Links");
}

TEST(Options, DelayValues) {
  const std::pair<std::string, double> cases[] = {
      {"2.9", 2},
      {"-3", 3},
      {"abc", 0},
      {"", 0},
      {"  5x", 5},
      {"+4", 4},
      {".5", 0},
      {"1e1", 10},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", 0},
      {"1e20", 0},
      {"0x10", 0},
      {"inf", 0},
      {"nan", 0},
      {"\xFF"
       "5",
       0},
      {"3,7", 3},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(delaySecondsFromText(text), expected) << text;
}

/*
 * Checks how command-line arguments become RunOptions and how the text of a delay becomes seconds.
 * The table test runs whole argument lists through scanArguments and compares the results as the
 * text describe makes of them, so a field missing from describe goes unchecked. The other tests
 * look at single values: the standardised path and the number read from a delay.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/options.h"
#include "base/path.h"

using app::RunOptions;

namespace {
// Every field on one line, so a failing case shows what differs.
std::string describe(const RunOptions& o) {
  std::ostringstream out;
  out << "update=" << o.firstArgumentIsUpdate << " list=" << o.listAgents << " add=" << o.addAgent
      << " force=" << o.force << " verbose=" << o.verbose << " noFavicon=" << o.noFavicon
      << " java=" << o.java << " js=" << o.javaScript << " plugIns=" << o.plugIns
      << " delay=" << o.delaySec << " path=" << o.path;
  return out.str();
}
}  // namespace

TEST(Options, ScanTable) {
  struct Case {
    std::vector<std::string> args;
    RunOptions expected;
  };
  // Fields a row leaves out keep their defaults, so each row also checks that nothing else
  // changed. The last argument is the path even when it is a switch too: "-a" alone sets addAgent
  // and the path "-a".
  const Case cases[] = {
      {{"/x"}, {.path = "/x"}},
      {{"-u", "-w", "-a"},
       {.firstArgumentIsUpdate = true, .listAgents = true, .addAgent = true, .path = "-a"}},
      // -u counts only as the first argument.
      {{"-v", "-u"}, {.verbose = true, .path = "-u"}},
      {{"-a"}, {.addAgent = true, .path = "-a"}},
      {{"file.webloc", "-v"}, {.verbose = true, .path = "-v"}},
      // The last of a pair of opposite switches wins.
      {{"-js", "+js", "/p"}, {.path = "/p"}},
      {{"+js", "-js", "+j", "+p", "-ni", "-f", "/p"},
       {.force = true,
        .noFavicon = true,
        .java = true,
        .javaScript = false,
        .plugIns = true,
        .path = "/p"}},
      {{"+j", "-j", "+p", "-p", "/p"}, {.path = "/p"}},
      {{"-d", "3", "-d", "7", "/p"}, {.delaySec = 7, .path = "/p"}},
      // A switch after -d still counts; the delay it gives is 0.
      {{"-d", "-v", "/p"}, {.verbose = true, .path = "/p"}},
      {{"/p", "-d"}, {.path = "-d"}},
      // Switches are matched exactly.
      {{"-F", "-V", "--v", "-w "}, {.path = "-w "}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(app::scanArguments(c.args)), describe(c.expected))
        << ::testing::PrintToString(c.args);
}

TEST(Options, PathArgumentIsStandardised) {
  EXPECT_EQ(app::scanArguments({"-f", "/a//b/./c/"}).path, "/a/b/c");
  EXPECT_EQ(app::scanArguments({"~/Links"}).path, base::homeFolder() + "/Links");
}

TEST(Options, DelayValues) {
  // The leading number counts, without sign or fraction: "-3" gives 3, "2.9" gives 2. Above
  // 2147483647, with either sign, the result is 0. The "\xFF" literal is split because its hex
  // escape would otherwise take in the 5.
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
    EXPECT_EQ(app::delaySecondsFromText(text), expected) << text;
}

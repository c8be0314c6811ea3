// What a run shows on a terminal: a live progress line on standard error,
// taken away before every message, and one summary line at the end. Output
// to files and pipes is unchanged (the other end-to-end tests read it).
#include <gtest/gtest.h>

#include "support/iconify_fixture.h"
#include "support/terminal_program.h"

namespace {

constexpr const char* ERASE = "\r\x1b[K";

class Terminal : public IconifyTest {};

}  // namespace

TEST_F(Terminal, ProgressWhileFilesLoadAndASummaryAtTheEnd) {
  serve("/quick", solidPage("rgb(0,160,0)"));
  serveHeldPage("/held");
  server.start();
  for (int i = 0; i < 3; ++i)
    writeWebloc(dir / ("quick" + std::to_string(i) + ".webloc"), server.url("/quick"));
  writeWebloc(dir / "held.webloc", server.url("/held"));
  writeWebloc(dir / "broken.webloc", "javascript:alert(1)");
  writeWebloc(dir / "done-before.webloc", server.url("/quick"));
  ASSERT_EQ(snapGlyph({"-ni", dir / "done-before.webloc"}).exitStatus, 0);

  TerminalProgram run({snapGlyphBinary(), "-v", "-ni", dir.path()},
                      {{"SNAPGLYPH_PAGE_TIMEOUT", "30"}});
  // While the held page loads, the line says how far the run is.
  EXPECT_TRUE(run.waitForText("snapGlyph: 4 of 5 files done, 1 failed - loading held.webloc", 60))
      << run.transcript();
  release = true;
  EXPECT_EQ(run.wait(60), 0);
  const std::string& screen = run.transcript();
  EXPECT_TRUE(
      screen.ends_with(std::string(ERASE) + "6 files: 4 icons set, 1 failed, 1 skipped\r\n"))
      << screen;
  // Every message line is whole and starts a line of its own: the progress
  // line was taken away before it.
  for (const std::string& line :
       {" -> done: " + dir / "held.webloc" + "\r\n", " -> FAIL: " + dir / "broken.webloc" + "\r\n",
        "File already has a custom icon: " + dir / "done-before.webloc"}) {
    size_t at = screen.find(line);
    ASSERT_NE(at, std::string::npos) << line << "\n" << screen;
    bool startsLine =
        at == 0 || screen[at - 1] == '\n' ||
        screen.compare(at - std::string(ERASE).size(), std::string(ERASE).size(), ERASE) == 0;
    EXPECT_TRUE(startsLine) << line;
  }
}

// The same run into a pipe: no progress, no summary.
TEST_F(Terminal, NothingOfItReachesAFileOrPipe) {
  serve("/", solidPage("rgb(0,160,0)"));
  server.start();
  writeWebloc(dir / "a.webloc", server.url("/"));
  ProgramResult r = snapGlyph({"-ni", dir.path()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// File names and link addresses come from outside: what they hold is shown
// escaped in every line, so none of it can act on the terminal. Only the
// progress line's own erase sequence reaches it.
TEST_F(Terminal, NamesAndAddressesCannotActOnTheTerminal) {
  serve("/page", solidPage("rgb(0,160,0)"));
  serveHeldPage("/held");
  server.start();
  const std::string clearScreen = "\x1b[2J", rtl = "\xE2\x80\xAE";
  writeWebloc(dir / ("a" + clearScreen + "\r" + rtl + ".webloc"), server.url("/page?\x1b[31m"));
  writeWebloc(dir / "b\x1b]0;title\x07.webloc", "javascript:\x1b[5m");
  writeWebloc(dir / ("held" + clearScreen + ".webloc"), server.url("/held"));

  // In a pipe, with -v: start, url, done and FAIL lines.
  release = true;
  ProgramResult r = snapGlyph({"-v", "-ni", dir.path()});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  std::string all = r.out + r.err;
  for (const std::string& raw : {std::string("\x1b"), std::string("\r"), std::string("\x07"), rtl})
    EXPECT_EQ(all.find(raw), std::string::npos) << all;
  EXPECT_NE(r.out.find("start: " + dir / "a\\x1b[2J\\x0d\\u202e.webloc\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  url: " + server.url("/page?\\x1b[31m") + "\n"), std::string::npos);
  EXPECT_NE(r.err.find(" -> FAIL: " + dir / "b\\x1b]0;title\\x07.webloc\n"), std::string::npos)
      << r.err;

  // On a terminal the progress line names the file escaped too.
  release = false;
  TerminalProgram run({snapGlyphBinary(), "-f", "-ni", dir.path()},
                      {{"SNAPGLYPH_PAGE_TIMEOUT", "30"}});
  EXPECT_TRUE(run.waitForText("- loading held\\x1b[2J.webloc", 60)) << run.transcript();
  release = true;
  EXPECT_EQ(run.wait(60), 0);
  const std::string& screen = run.transcript();
  for (size_t at = screen.find('\x1b'); at != std::string::npos; at = screen.find('\x1b', at + 1))
    EXPECT_EQ(screen.compare(at - 1, std::string(ERASE).size(), ERASE), 0) << screen;
}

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

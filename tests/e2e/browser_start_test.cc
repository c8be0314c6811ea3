// Starting the browser, when what starts is not well: a temporary folder
// with a long name, a binary that never answers, answers garbage or streams
// without end, flags that do not parse. Each ends the run with a message
// that names the cause, never hangs it, and keeps it stoppable.
#include <sys/stat.h>

#include <fstream>

#include "support/iconify_fixture.h"

namespace {

class BrowserStart : public IconifyTest {
 protected:
  // A stand-in for the browser: a shell script of the given body.
  std::string fakeBrowser(const std::string& body) {
    std::string path = dir / "browser.sh";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
  // A folder of two links to a page.
  std::string links() {
    serve("/", solidPage("rgb(0,160,0)"));
    server.start();
    std::string folder = dir / "links";
    ::mkdir(folder.c_str(), 0755);
    writeWebloc(folder + "/a.webloc", server.url("/"));
    writeWebloc(folder + "/b.webloc", server.url("/"));
    return folder;
  }
  void expectStartFailure(const ProgramResult& r, const std::string& reason) {
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.err.find("Error: cannot start the web browser (" + reason), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Install the package"), std::string::npos) << r.err;
    EXPECT_EQ(countOf(r.err, " -> FAIL: "), 2) << r.err;
  }
};

}  // namespace

// The browser's socket lives under the profile folder; a temporary folder
// whose name is long puts the profile where the socket's path still fits.
TEST_F(BrowserStart, ALongTemporaryFolderNameStillGivesIcons) {
  std::string folder = links();
  std::string tmp = dir / std::string(60, 't');
  ::mkdir(tmp.c_str(), 0700);
  ProgramResult r = snapGlyph({"-v", "-ni", folder}, options({{"TMPDIR", tmp}}));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(countOf(r.out, " -> done: "), 2) << r.out;
}

TEST_F(BrowserStart, ABinaryThatNeverAnswersEndsTheRun) {
  std::string folder = links();
  ProgramResult r = snapGlyph({folder}, options({{"CHROME_PATH", fakeBrowser("exec sleep 600")}}));
  expectStartFailure(r, "it did not answer within 20 seconds");
}

TEST_F(BrowserStart, ABinaryThatAnswersGarbageEndsTheRun) {
  std::string folder = links();
  ProgramResult r = snapGlyph(
      {"-v", folder},
      options({{"CHROME_PATH", fakeBrowser("printf 'garbage{\\0[1,2]\\0' >&4; exec sleep 600")}}));
  expectStartFailure(r, "it did not answer within 20 seconds");
  EXPECT_NE(r.out.find("Web engine: dropped a browser message (not a JSON object): garbage{"),
            std::string::npos)
      << r.out;
}

// A stream without end is kept to a bounded size, and the run still hears
// its signals meanwhile.
TEST_F(BrowserStart, ABinaryThatStreamsWithoutEndIsBoundedAndTheRunStoppable) {
  std::string folder = links();
  std::string browser = fakeBrowser("exec yes >&4");
  ProgramResult r = runProgram({"/usr/bin/time", "-f", "peak-kb=%M", snapGlyphBinary(), folder},
                               options({{"CHROME_PATH", browser}}));
  expectStartFailure(r, "it did not answer within 20 seconds");
  size_t at = r.err.rfind("peak-kb=");
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_LT(std::stol(r.err.substr(at + 8)), 400 * 1024);

  RunningProgram running(snapGlyphCommand({folder}), options({{"CHROME_PATH", browser}}));
  ASSERT_TRUE(eventually([&] { return !childProcessesWithArgument(running.pid(), "yes").empty(); }))
      << "the stand-in browser did not start";
  ::kill(running.pid(), SIGTERM);
  ProgramResult stopped = running.wait();
  EXPECT_FALSE(stopped.timedOut);
  EXPECT_EQ(stopped.exitStatus, 128 + SIGTERM);
}

TEST_F(BrowserStart, FlagsThatDoNotParseAreRefusedWithTheReason) {
  std::string folder = links();
  ProgramResult r =
      snapGlyph({folder}, options({{"SNAPGLYPH_BROWSER_FLAGS", "--proxy-server='unclosed"}}));
  expectStartFailure(r, "SNAPGLYPH_BROWSER_FLAGS cannot be read: ");
}

// The headless shell is found first; a browser with windows serves as well.
TEST_F(BrowserStart, TheHeadlessShellAndAFullChromiumBothGiveIcons) {
  std::string folder = links();
  for (const char* name : {"chromium-headless-shell", "chromium"}) {
    SCOPED_TRACE(name);
    ProgramResult which = runProgram({"/usr/bin/which", name});
    if (which.exitStatus != 0) continue;
    std::string binary = which.out.substr(0, which.out.find('\n'));
    ProgramResult r = snapGlyph({"-v", "-f", "-ni", folder}, options({{"CHROME_PATH", binary}}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(countOf(r.out, " -> done: "), 2) << r.out;
  }
}

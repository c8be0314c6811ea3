// Pages, link files and faults that try to hang, crash or misuse a run: each
// run must end, every file with " -> done" or a FAIL block, no local file may
// reach an icon, and no browser, profile folder or secret is left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "platform/system/file_system.h"
#include "support/iconify_fixture.h"

namespace {

using namespace std::chrono_literals;

class HostilePages : public IconifyTest {
 protected:
  // The profile folders of runs go into a folder of the test's own.
  std::string privateTmp() {
    std::string tmp = dir / "tmp";
    ::mkdir(tmp.c_str(), 0700);
    return tmp;
  }
  // Waits until the processes the runs left behind (adopted by this test
  // process) have ended, then says whether none is left.
  bool noChildLeft() {
    return eventually([] { return childProcesses().empty(); });
  }
  // The browser of the snapGlyph run with the given process id.
  pid_t browserOf(pid_t run) {
    std::vector<pid_t> found;
    eventually([&] {
      found = childProcessesWithArgument(run, "--remote-debugging-pipe");
      return !found.empty();
    });
    return found.empty() ? -1 : found.front();
  }
  // Runs the program, reading its high-water mark of resident memory (kB)
  // until it ends.
  static ProgramResult runWatchingMemory(const std::vector<std::string>& argv,
                                         const ProgramOptions& options, long& peakKb) {
    RunningProgram run(argv, options);
    std::atomic<bool> ended{false};
    std::thread watch([&] {
      while (!ended) {
        if (long kb = highWaterMarkKb(run.pid()); kb > 0) peakKb = kb;
        std::this_thread::sleep_for(10ms);
      }
    });
    ProgramResult result = run.wait();
    ended = true;
    watch.join();
    return result;
  }
  // VmHWM of the process (kB), 0 once it has gone.
  static long highWaterMarkKb(pid_t pid) {
    auto status = platform::readFileLimited("/proc/" + std::to_string(pid) + "/status", 1 << 16);
    size_t at = status ? status->find("VmHWM:") : std::string::npos;
    return at == std::string::npos ? 0 : std::atol(status->c_str() + at + 6);
  }
  // Each file ends with exactly one outcome: " -> done" (with -v) or a FAIL.
  void expectOneOutcomeEach(const ProgramResult& r, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
      int outcomes =
          countOf(r.out, " -> done: " + file + "\n") + countOf(r.err, " -> FAIL: " + file + "\n");
      EXPECT_EQ(outcomes, 1) << file << "\n" << r.out << r.err;
    }
  }
};

}  // namespace

TEST_F(HostilePages, PagesThatNeverSettleOrNeverAnswerEndWithinTheirDeadline) {
  serve("/busy", solidPage("white",
                           "<script>onload = () => setTimeout(() => { while (1) {} }, 0)"
                           "</script>"));
  serve("/alerts", solidPage("white",
                             "<script>onload = () => setTimeout(() => "
                             "{ while (1) alert(1) }, 0)</script>"));
  serve("/reload", solidPage("white", "<script>onload = () => location.reload()</script>"));
  serve("/redirect", solidPage("white",
                               "<script>onload = () => setTimeout(() => "
                               "location = '/green', 100)</script>"));
  serve("/then-held", solidPage("white", "<script>onload = () => location = '/held'</script>"));
  serve("/green", solidPage("rgb(0,160,0)"));
  serveHeldPage("/held");
  server.start();
  std::vector<std::string> files;
  for (const char* name : {"busy", "alerts", "reload", "redirect", "then-held", "held", "green"}) {
    files.push_back(dir / (std::string(name) + ".webloc"));
    writeWebloc(files.back(), server.url(std::string("/") + name));
  }
  files.push_back(dir / "hang.webloc");
  writeWebloc(files.back(), "chrome://hang");

  ProgramResult r = snapGlyph({"-v", dir.path()}, options({{"SNAPGLYPH_PAGE_TIMEOUT", "3"}}));
  release = true;
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);
  expectOneOutcomeEach(r, files);
  // Pages that load have their icon; the ones that never answer time out.
  EXPECT_NE(r.out.find(" -> done: " + dir / "green.webloc"), std::string::npos);
  EXPECT_NE(r.out.find(" -> done: " + dir / "redirect.webloc"), std::string::npos)
      << r.out << r.err;
  for (const char* timedOut : {"busy", "held"}) {
    std::string head = " -> FAIL: " + dir / (std::string(timedOut) + ".webloc") + "\n";
    size_t at = r.err.find(head);
    ASSERT_NE(at, std::string::npos) << timedOut << "\n" << r.err;
    EXPECT_NE(r.err.find("(timed out)", at), std::string::npos) << r.err;
  }
  EXPECT_NE(r.err.find(" -> FAIL: " + dir / "hang.webloc" +
                       "\n    chrome://hang\n    "
                       "Error Domain=net Code=-1002 \"unsupported URL"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(noChildLeft());
}

TEST_F(HostilePages, CredentialRequestsAndFailuresDuringTheDelay) {
  server.routes().Get("/private.png", [](const httplib::Request&, httplib::Response& res) {
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"private\"");
  });
  int refused = refusingPort();
  // Both pages load green; 300 ms later one asks for a login, the other
  // navigates to a port where nothing listens.
  serve("/asks", solidPage("rgb(0,160,0)",
                           "<script>onload = () => setTimeout(() => { let i = new Image(); "
                           "i.src = '/private.png'; document.body.append(i) }, 300)</script>"));
  serve("/leaves", solidPage("rgb(0,160,0)",
                             "<script>onload = () => setTimeout(() => location = "
                             "'http://127.0.0.1:" +
                                 std::to_string(refused) + "/', 300)</script>"));
  server.start();
  std::string asks = dir / "asks.webloc", leaves = dir / "leaves.webloc";
  writeWebloc(asks, server.url("/asks"));
  writeWebloc(leaves, server.url("/leaves"));

  // The login request comes during the delay: the icon is made at once from
  // what the view shows.
  ProgramResult login = snapGlyph({"-v", "-ni", "-d", "20", asks});
  EXPECT_EQ(login.exitStatus, 0);
  EXPECT_LT(login.seconds, 20);
  EXPECT_NE(login.out.find(" -> FAIL: Server requests authentication.\n -> done: " + asks + "\n"),
            std::string::npos)
      << login.out << login.err;
  auto icon = customIconByGio(asks);
  ASSERT_TRUE(icon);
  EXPECT_TRUE(colourNear(icon->pixelAt(200, 200), PAGE_GREEN));

  // The failure comes during the delay: its FAIL block, and no icon.
  ProgramResult failed = snapGlyph({"-v", "-ni", "-d", "20", leaves});
  EXPECT_EQ(failed.exitStatus, 0);
  EXPECT_LT(failed.seconds, 20);
  EXPECT_NE(failed.err.find(" -> FAIL: " + leaves + "\n    " + server.url("/leaves") +
                            "\n    Error Domain=net Code=-102 \"net::ERR_CONNECTION_REFUSED\"\n"),
            std::string::npos)
      << failed.err;
  EXPECT_EQ(failed.out.find(" -> done"), std::string::npos);
  EXPECT_EQ(customIconUriByGio(leaves), "");
}

TEST_F(HostilePages, ABrowserThatDiesIsReplacedAndItsPagesTriedOnceMore) {
  std::atomic<int> requests{0};
  std::atomic<bool> killedOnce{false};
  server.routes().Get("/held", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    requested = true;
    eventually([&] { return release.load(); });
    res.set_content(solidPage("rgb(0,160,0)"), "text/html");
  });
  serve("/other", solidPage("rgb(0,160,0)"));
  server.start();
  std::string held = dir / "held.webloc";
  writeWebloc(held, server.url("/held"));

  // Killed once while the page loads: a new browser loads it again.
  {
    RunningProgram run(snapGlyphCommand({"-v", "-ni", held}), options());
    ASSERT_TRUE(eventually([&] { return requested.load(); }));
    pid_t browser = browserOf(run.pid());
    ASSERT_GT(browser, 0);
    ::kill(browser, SIGKILL);
    EXPECT_TRUE(eventually([&] { return requests == 2; }));
    release = true;
    ProgramResult r = run.wait();
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(" -> done: " + held), std::string::npos) << r.out;
    EXPECT_TRUE(customIconByGio(held).has_value());
  }

  // Killed on both tries: the file fails with its own error.
  requests = 0;
  release = false;
  {
    RunningProgram run(snapGlyphCommand({"-f", "-ni", held}), options());
    for (int attempt = 1; attempt <= 2; ++attempt) {
      ASSERT_TRUE(eventually([&] { return requests == attempt; }));
      pid_t browser = browserOf(run.pid());
      ASSERT_GT(browser, 0);
      ::kill(browser, SIGKILL);
      eventually([&] { return browserOf(run.pid()) != browser; });
    }
    ProgramResult r = run.wait();
    release = true;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.err.find(" -> FAIL: " + held + "\n    " + server.url("/held") +
                         "\n    Error Domain=net Code=-1101 \"The web browser quit twice"),
              std::string::npos)
        << r.err;
  }
  (void)killedOnce;
  EXPECT_TRUE(noChildLeft());
}

TEST_F(HostilePages, ClosedOutputStandardStreamsAndFewDescriptorsDoNotStopTheRun) {
  serve("/", solidPage("rgb(0,160,0)"));
  server.start();
  for (int i = 0; i < 3; ++i)
    writeWebloc(dir / ("f" + std::to_string(i) + ".webloc"), server.url("/"));
  std::string tmp = privateTmp();
  struct Case {
    const char* name;
    std::string script;
  };
  const Case cases[] = {
      // The reader goes away after one line: the rest of the output is dropped.
      {"closed pipe", "\"$0\" -f -v \"$1\" | head -n 1 >/dev/null; exit ${PIPESTATUS[0]}"},
      {"no stdin, no stdout", "exec \"$0\" -f -v \"$1\" <&- >&-"},
      {"no standard streams, 200 descriptors",
       "ulimit -n 200; exec \"$0\" -f -v \"$1\" <&- >&- 2>&-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 3; ++i) unsetCustomIconByGio(dir / ("f" + std::to_string(i) + ".webloc"));
    ProgramResult r = runProgram({"/bin/bash", "-c", c.script, snapGlyphBinary(), dir.path()},
                                 options({{"TMPDIR", tmp}}));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(customIconByGio(dir / ("f" + std::to_string(i) + ".webloc")).has_value()) << i;
    EXPECT_EQ(platform::contentsOfDirectory(tmp), std::vector<std::string>{});
  }
}

TEST_F(HostilePages, AKilledRunsProfileIsRemovedByTheNextRun) {
  serveHeldPage("/held");
  serve("/", solidPage("white"));
  server.start();
  writeWebloc(dir / "held.webloc", server.url("/held"));
  std::string quick = dir / "quick";
  ::mkdir(quick.c_str(), 0755);
  writeWebloc(quick + "/page.webloc", server.url("/"));
  std::string tmp = privateTmp();
  {
    RunningProgram run(snapGlyphCommand({dir / "held.webloc"}), options({{"TMPDIR", tmp}}));
    ASSERT_TRUE(eventually([&] { return requested.load(); }));
    ::kill(run.pid(), SIGKILL);
    run.wait();
  }
  ASSERT_TRUE(noChildLeft());  // the browser ends with the run
  auto left = platform::contentsOfDirectory(tmp);
  ASSERT_TRUE(left);
  ASSERT_EQ(left->size(), 1u);
  EXPECT_EQ(left->front().rfind("snapGlyph-browser-", 0), 0u);
  // Chromium's own temporary files are inside the profile folder.
  ProgramResult next = snapGlyph({quick}, options({{"TMPDIR", tmp}}));
  EXPECT_EQ(next.exitStatus, 0);
  EXPECT_EQ(platform::contentsOfDirectory(tmp), std::vector<std::string>{});
}

TEST_F(HostilePages, LinkFilesCannotPutALocalFileIntoAnIcon) {
  std::string secret = dir / "secret.html";
  writeTextFile(secret, solidPage("rgb(255,0,0)"));
  std::string fileURL = "file://" + secret;
  server.routes().Get("/to-file", [fileURL](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(fileURL);
  });
  server.routes().Get("/to-source", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("view-source:" + server.url("/frames-file"));
  });
  serve("/frames-file", page("<iframe src=\"" + fileURL +
                             "\" style=\"border:0;width:700px;height:700px\"></iframe>"));
  server.start();
  struct Case {
    const char* name;
    std::string url;
    bool refusedAtOnce;  // fails with the unsupported-URL error, no page shows
  };
  const Case cases[] = {
      {"file", fileURL, true},
      {"view-source", "view-source:" + fileURL, true},
      {"javascript", "javascript:alert(document.cookie)", true},
      {"devtools", "devtools://devtools/bundled/inspector.html", true},
      {"redirect", server.url("/to-file"), false},
      {"redirect to view-source", server.url("/to-source"), true},
      {"frame", server.url("/frames-file"), false},
      {"data frame",
       "data:text/html,<iframe src=\"" + fileURL +
           "\" style=\"border:0;width:700px;height:700px\"></iframe>",
       false},
  };
  for (const Case& c : cases) writeWebloc(dir / (std::string(c.name) + ".webloc"), c.url);
  ProgramResult r = snapGlyph({"-ni", dir.path()});
  EXPECT_EQ(r.exitStatus, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir / (std::string(c.name) + ".webloc");
    if (c.refusedAtOnce) {
      EXPECT_NE(r.err.find(" -> FAIL: " + file + "\n    " + c.url +
                           "\n    Error Domain=net Code=-1002 \"unsupported URL"),
                std::string::npos)
          << r.err;
    }
    if (auto icon = customIconByGio(file)) {
      EXPECT_FALSE(colourNear(icon->pixelAt(200, 200), RED));
    }
  }
  EXPECT_LT(r.seconds, 30);  // a refused URL never waits for a time-out

  // The user may opt in to local files.
  ProgramResult allowed =
      snapGlyph({"-f", "-ni", dir / "file.webloc"}, options({{"SNAPGLYPH_ALLOW_FILE_URLS", "1"}}));
  EXPECT_EQ(allowed.err, "");
  auto icon = customIconByGio(dir / "file.webloc");
  ASSERT_TRUE(icon);
  EXPECT_TRUE(colourNear(icon->pixelAt(200, 200), RED));
}

TEST_F(HostilePages, PasswordsInUrlsAreNeverShown) {
  std::string port = std::to_string(refusingPort());
  // Also written as a browser still reads them: without "//", with backslashes.
  for (std::string prefix : {"http://", "http:", "https:", "http:\\\\"}) {
    SCOPED_TRACE(prefix);
    std::string file = dir / "login.webloc";
    writeWebloc(file, prefix + "ann:s3cr3t@127.0.0.1:" + port + "/private");
    ProgramResult r = snapGlyph({"-v", file});
    EXPECT_EQ(r.exitStatus, 0);
    std::string shown = prefix + "ann:***@127.0.0.1:" + port + "/private";
    EXPECT_NE(r.out.find("  url: " + shown + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(" -> FAIL: " + file + "\n    " + shown + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ((r.out + r.err).find("s3cr3t"), std::string::npos);
  }
}

TEST_F(HostilePages, MalformedBrowserMessagesAreDroppedAndTheRunGoesOn) {
  std::string file = dir / "page.webloc";
  writeWebloc(file, "http://recorded.test/");
  ProgramResult r = snapGlyph(
      {"-v", file}, options({{"CHROME_PATH", FAKE_BROWSER}, {"FAKE_BROWSER_MALFORMED", "1"}}));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("Web engine: dropped a browser message"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" -> done: " + file), std::string::npos) << r.out;
  EXPECT_TRUE(customIconByGio(file).has_value());
}

TEST_F(HostilePages, FaviconBombsAreDecodedSmallOrNotAtAll) {
  serve("/svg", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/bomb.svg\">"));
  serve("/bomb.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' width='30000' height='30000'>"
        "<rect width='30000' height='30000' fill='#0000ff'/></svg>",
        "image/svg+xml");
  serve("/png", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/bomb.png\">"));
  serve("/bomb.png", solidPng(6000, 6000, 255, 0, 0), "image/png");
  server.start();
  writeWebloc(dir / "svg.webloc", server.url("/svg"));
  writeWebloc(dir / "png.webloc", server.url("/png"));
  ProgramResult r = snapGlyph({"-v", dir.path()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(countOf(r.out, " -> done: "), 2);
  auto svg = customIconByGio(dir / "svg.webloc"), png = customIconByGio(dir / "png.webloc");
  ASSERT_TRUE(svg && png);
  expectPageAndFavicon(*svg, PAGE_GREEN, ICON_BLUE);
  expectPageAndFavicon(*png, PAGE_GREEN, std::nullopt);
}

// Favicons that would cost unbounded CPU time (an SVG filter) or memory (a
// PNG whose few bytes claim 20000 x 20000 pixels) cost neither: the pages
// beside them get their icons (with their favicon), theirs come without
// one, the tool's memory stays small, and a run stopped while such an icon
// is decoded ends at once, its decoder with it.
TEST_F(HostilePages, FaviconsOfUnboundedCostAreBoundedAndTheRunStoppable) {
  const std::string cpuBomb =
      "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><filter id='f'>"
      "<feTurbulence baseFrequency='0.01' numOctaves='100000'/></filter>"
      "<rect width='64' height='64' filter='url(#f)'/></svg>";
  std::string memoryBomb = blankPngOfSize(20000, 20000);
  serve("/cpu", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/cpu.svg\">"));
  serve("/cpu.svg", cpuBomb, "image/svg+xml");
  serve("/memory", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/memory.png\">"));
  serve("/memory.png", memoryBomb, "image/png");
  serve("/good", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/good.png\">"));
  serve("/good.png", solidPng(32, 32, 0, 0, 255), "image/png");
  server.start();
  std::vector<std::string> files = {dir / "cpu.webloc", dir / "memory.webloc"};
  writeWebloc(files[0], server.url("/cpu"));
  writeWebloc(files[1], server.url("/memory"));
  for (int i = 0; i < 4; ++i) {
    files.push_back(dir / ("good" + std::to_string(i) + ".webloc"));
    writeWebloc(files.back(), server.url("/good"));
  }
  long peakKb = 0;
  ProgramResult r = runWatchingMemory(snapGlyphCommand({"-v", dir.path()}), options(), peakKb);
  expectOneOutcomeEach(r, files);
  EXPECT_EQ(countOf(r.out, " -> done: "), 6) << r.out << r.err;
  for (size_t i = 0; i < files.size(); ++i) {
    auto icon = customIconByGio(files[i]);
    ASSERT_TRUE(icon) << files[i];
    expectPageAndFavicon(*icon, PAGE_GREEN,
                         i < 2 ? std::nullopt : std::optional<platform::Rgba>(ICON_BLUE));
  }
  EXPECT_LT(peakKb, 300 * 1024);  // 24-27 MB; 1.59 GB before its header was read first

  // Stopped while the drawing is decoded.
  std::filesystem::remove_all(dir / "stop");
  std::filesystem::create_directory(dir / "stop");
  writeWebloc(dir / "stop/cpu.webloc", server.url("/cpu"));
  RunningProgram run(snapGlyphCommand({dir / "stop"}), options());
  ASSERT_TRUE(eventually([&] {
    return !childProcessesWithArgument(run.pid(), "snapglyph-decode-icon").empty();
  })) << "no decoder started";
  ::kill(run.pid(), SIGTERM);
  ProgramResult stopped = run.wait();
  EXPECT_EQ(stopped.exitStatus, 128 + SIGTERM);
  EXPECT_TRUE(noChildLeft());
}

// A page that posts request bodies of megabytes (and one past the bound of
// a browser message) sends none of them through the tool: its memory stays
// small, the pages beside it get their icons, and it gets its own. It keeps
// loading (a held frame) until its server has had them all.
TEST_F(HostilePages, RequestBodiesOfAPageNeverPassThroughTheTool) {
  const int posts = 40;
  std::atomic<int> received{0};
  std::atomic<bool> hugeReceived{false};
  auto& routes = server.routes();
  routes.Post("/sink", [&](const httplib::Request& req, httplib::Response& res) {
    if (req.body.size() > (16u << 20)) hugeReceived = true;
    ++received;
    res.set_content("ok", "text/plain");
  });
  routes.Get("/hold", [&](const httplib::Request&, httplib::Response& res) {
    eventually([&] { return received.load() >= posts; }, std::chrono::seconds(60));
    res.set_content("", "text/html");
  });
  serve("/poster", solidPage("rgb(0,0,255)",
                             "<script>const body = 'x'.repeat(8 << 20);"
                             "for (let i = 0; i < " +
                                 std::to_string(posts - 1) +
                                 "; ++i)"
                                 "  fetch('/sink', {method: 'POST', body});"
                                 "fetch('/sink', {method: 'POST', body: 'y'.repeat(24 << 20)});"
                                 "</script>") +
                       "<iframe src=\"/hold\"></iframe>");
  serve("/good", solidPage("rgb(0,160,0)"));
  server.start();
  std::vector<std::string> files = {dir / "poster.webloc"};
  writeWebloc(files[0], server.url("/poster"));
  for (int i = 0; i < 5; ++i) {
    files.push_back(dir / ("good" + std::to_string(i) + ".webloc"));
    writeWebloc(files.back(), server.url("/good"));
  }
  long peakKb = 0;
  ProgramResult r =
      runWatchingMemory(snapGlyphCommand({"-v", "-ni", dir.path()}), options(), peakKb);
  expectOneOutcomeEach(r, files);
  EXPECT_EQ(countOf(r.out, " -> done: "), 6) << r.out << r.err;
  EXPECT_GE(received.load(), posts);
  // Reported with a body too large for a browser message, a request still
  // goes on (it would otherwise wait for ever).
  EXPECT_TRUE(hugeReceived);
  EXPECT_GT(peakKb, 0);
  EXPECT_LT(peakKb, 300 * 1024);  // 54 MB measured (150 MB with the sanitizers); 770 MB before
}

// The main job end to end: the real binary, real headless Chromium, pages
// served on 127.0.0.1, icons stored through the real GIO metadata store of the
// test command's private session bus.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "iconify/webloc_file.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/system/file_system.h"
#include "platform/system/glib_handles.h"
#include "support/iconify_fixture.h"
#include "support/private_bus.h"

namespace {

using namespace std::chrono_literals;

class Iconify : public IconifyTest {
 protected:
  // Three files of one held page: the one the run works on, a twin with the
  // same URL and an upper-case .WEBLOC that must never be taken.
  void serveGoneTwinAndUpper(const std::string& gone, const std::string& twin,
                             const std::string& upper) {
    serveHeldPage("/slow");
    server.start();
    for (const std::string& file : {gone, twin, upper}) writeWebloc(file, server.url("/slow"));
  }

  // Runs snapGlyph and deletes the file while its page is held.
  ProgramResult runDeletingWhileLoading(const std::vector<std::string>& args,
                                        const std::string& file) {
    RunningProgram program(snapGlyphCommand(args), options());
    EXPECT_TRUE(eventually([&] { return requested.load(); }));
    std::filesystem::remove(file);
    release = true;
    return program.wait();
  }
};

}  // namespace

TEST_F(Iconify, PageWithFaviconBecomesTheIconAndLaterRunsSkipIt) {
  serve("/", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/icon.png\">"));
  serve("/icon.png", solidPng(32, 32, 0, 0, 255), "image/png");
  server.start();
  std::string file = dir / "page.webloc";
  writeWebloc(file, server.url("/"));

  ProgramResult first = snapGlyph({"-v", dir.path()});
  EXPECT_EQ(first.exitStatus, 0);
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out, "start: " + file + "\n  url: " + server.url("/") +
                           "\n -> got a favicon.\n -> done: " + file + "\n");
  auto icon = customIconByGio(file);
  ASSERT_TRUE(icon);
  expectPageAndFavicon(*icon, PAGE_GREEN, ICON_BLUE);
  EXPECT_TRUE(iconify::fileHasCustomIcon(file));

  ProgramResult second = snapGlyph({"-v", dir.path()});
  EXPECT_EQ(second.out, "File already has a custom icon: " + file + "\n");

  ProgramResult forced = snapGlyph({"-v", "-f", dir.path()});
  EXPECT_EQ(countOf(forced.out, " -> done: " + file), 1);
}

TEST_F(Iconify, NoFaviconOptionAndFaviconFormatsAndShapes) {
  serve("/a", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/wide.png\">"));
  serve("/wide.png", solidPng(32, 16, 0, 0, 255), "image/png");
  serve("/b", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/small.ico\">"));
  serve("/small.ico", solidIco(16, 255, 0, 0), "image/x-icon");
  serve("/c", solidPage("rgb(0,160,0)"));  // no link: Chromium asks for /favicon.ico
  serve("/favicon.ico", solidIco(16, 0, 0, 255), "image/x-icon");
  serve("/d", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/broken.png\">"));
  serve("/broken.png", std::string("\x89PNG\r\n\x1a\n broken bytes ") + std::string(5000, '\xff'),
        "image/png");
  server.start();
  writeWebloc(dir / "d.webloc", server.url("/d"));
  writeWebloc(dir / "a.webloc", server.url("/a"));
  writeWebloc(dir / "b.webloc", server.url("/b"));
  writeWebloc(dir / "c.webloc", server.url("/c"));

  ProgramResult r = snapGlyph({"-v", dir.path()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(countOf(r.out, " -> got a favicon."), 4);
  EXPECT_EQ(countOf(r.out, " -> done: "), 4);
  auto d = customIconByGio(dir / "d.webloc");
  ASSERT_TRUE(d);
  expectPageAndFavicon(*d, PAGE_GREEN, ICON_BLUE);  // the broken link gives way to /favicon.ico
  auto a = customIconByGio(dir / "a.webloc"), b = customIconByGio(dir / "b.webloc"),
       c = customIconByGio(dir / "c.webloc");
  ASSERT_TRUE(a && b && c);
  expectPageAndFavicon(*a, PAGE_GREEN, ICON_BLUE);  // 32 x 16 stretched to the square
  expectPageAndFavicon(*b, PAGE_GREEN, RED);        // 16 x 16 ICO enlarged
  expectPageAndFavicon(*c, PAGE_GREEN, ICON_BLUE);

  ProgramResult without = snapGlyph({"-v", "-f", "-ni", dir / "a.webloc"});
  EXPECT_EQ(without.out.find("favicon"), std::string::npos);
  a = customIconByGio(dir / "a.webloc");
  ASSERT_TRUE(a);
  expectPageAndFavicon(*a, PAGE_GREEN, std::nullopt);
}

TEST_F(Iconify, LoadFailuresAreReportedAndSetNoIcon) {
  int refusedPort = refusingPort();
  serve("/framed", page("<iframe src=\"http://127.0.0.1:" + std::to_string(refusedPort) +
                        "/inner\"></iframe>"));
  serve("/file.zip", "PK\x05\x06", "application/zip");
  server.routes().Get("/download", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Disposition", "attachment; filename=\"x.zip\"");
    res.set_content(std::string(1000, 'x'), "application/octet-stream");
  });
  server.start();
  struct Case {
    std::string name, url, errorText;
  };
  const Case cases[] = {
      {"framed", server.url("/framed"), "net::ERR_CONNECTION_REFUSED"},
      {"unresolvable", "http://nonexistent.invalid/", "net::ERR_NAME_NOT_RESOLVED"},
      {"download", server.url("/download"), "net::ERR_ABORTED"},
      {"not-a-url", "this is no address", "Cannot navigate to invalid URL"},
  };
  for (const Case& c : cases) writeWebloc(dir / (c.name + ".webloc"), c.url);

  ProgramResult r = snapGlyph({dir.path()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string head = " -> FAIL: " + dir / (c.name + ".webloc") + "\n    " + c.url + "\n    ";
    size_t at = r.err.find(head);
    ASSERT_NE(at, std::string::npos) << r.err;
    std::string rest =
        r.err.substr(at + head.size(), r.err.find("\n -> ", at + 1) - at - head.size());
    EXPECT_NE(rest.find(c.errorText), std::string::npos) << rest;
    EXPECT_EQ(customIconUriByGio(dir / (c.name + ".webloc")), "");
  }
  EXPECT_EQ(countOf(r.err, " -> FAIL: "), 4);
}

TEST_F(Iconify, CredentialRequestsEndTheWorkerWithoutHanging) {
  auto askForLogin = [](const httplib::Request&, httplib::Response& res) {
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"private\"");
    res.set_content("login required", "text/plain");
  };
  server.routes().Get("/private", askForLogin);
  server.routes().Get("/private.png", askForLogin);
  serve("/public", page("<img src=\"/private.png\">"));
  server.start();
  writeWebloc(dir / "main.webloc", server.url("/private"));
  writeWebloc(dir / "sub.webloc", server.url("/public"));

  ProgramResult r = snapGlyph({"-v", dir.path()});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(countOf(r.out, " -> FAIL: Server requests authentication.\n"), 2);
  EXPECT_EQ(customIconUriByGio(dir / "main.webloc"), "");
  EXPECT_EQ(customIconUriByGio(dir / "sub.webloc"), "");
  ProgramResult quiet = snapGlyph({"-f", dir.path()});
  EXPECT_EQ(quiet.out + quiet.err, "");  // the message is for verbose mode only
}

TEST_F(Iconify, DialogsAreDismissedAndPagesThatNeverFinishTimeOut) {
  serve("/alert", solidPage("rgb(0,160,0)", "<script>alert('hello'); confirm('sure?');</script>"));
  server.routes().Get("/forever", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/html", [this](size_t, httplib::DataSink& sink) {
      sink.write("<p>", 3);
      eventually([&] { return release.load(); }, std::chrono::seconds(30));
      return false;
    });
  });
  server.start();
  writeWebloc(dir / "alert.webloc", server.url("/alert"));
  writeWebloc(dir / "forever.webloc", server.url("/forever"));

  ProgramResult r = snapGlyph({"-v", dir.path()}, options({{"SNAPGLYPH_PAGE_TIMEOUT", "5"}}));
  release = true;
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_NE(r.out.find(" -> done: " + dir / "alert.webloc"), std::string::npos) << r.out;
  auto alertIcon = customIconByGio(dir / "alert.webloc");
  ASSERT_TRUE(alertIcon);
  EXPECT_TRUE(colourNear(alertIcon->pixelAt(200, 200), PAGE_GREEN));
  EXPECT_NE(r.err.find(" -> FAIL: " + dir / "forever.webloc"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("timed out"), std::string::npos) << r.err;
  EXPECT_EQ(customIconUriByGio(dir / "forever.webloc"), "");
}

TEST_F(Iconify, DelayCapturesLaterAndScriptsFollowTheJavaScriptOption) {
  serve("/later", solidPage("rgb(255,0,0)",
                            "<script>setTimeout(function(){"
                            "document.body.style.background='rgb(0,0,255)'},"
                            "2000)</script>"));
  serve("/script", solidPage("rgb(255,0,0)",
                             "<script>document.addEventListener("
                             "'DOMContentLoaded',function(){document.body.style."
                             "background='rgb(0,160,0)'})</script>"));
  server.start();
  writeWebloc(dir / "later.webloc", server.url("/later"));
  writeWebloc(dir / "script.webloc", server.url("/script"));

  ProgramResult now = snapGlyph({"-ni", dir.path()});
  ASSERT_TRUE(customIconByGio(dir / "later.webloc") && customIconByGio(dir / "script.webloc"))
      << now.out << now.err;
  EXPECT_TRUE(colourNear(customIconByGio(dir / "later.webloc")->pixelAt(200, 200), RED));
  EXPECT_TRUE(colourNear(customIconByGio(dir / "script.webloc")->pixelAt(200, 200), PAGE_GREEN));

  // The page turns blue 2 s after it loads; with -d 4 the capture comes later.
  ProgramResult delayed = snapGlyph({"-ni", "-f", "-d", "4", dir / "later.webloc"});
  EXPECT_GE(delayed.seconds, 4.0) << delayed.out << delayed.err;
  EXPECT_TRUE(colourNear(customIconByGio(dir / "later.webloc")->pixelAt(200, 200), ICON_BLUE));

  ProgramResult noScript = snapGlyph({"-ni", "-f", "-js", dir / "script.webloc"});
  EXPECT_EQ(noScript.exitStatus, 0);
  auto unscripted = customIconByGio(dir / "script.webloc");
  ASSERT_TRUE(unscripted) << noScript.out << noScript.err;
  platform::Rgba shown = unscripted->pixelAt(200, 200);
  EXPECT_TRUE(colourNear(shown, RED))
      << int(shown.r) << "," << int(shown.g) << "," << int(shown.b) << "\n"
      << noScript.err;
}

TEST_F(Iconify, FileRenamedWhileLoadingGetsTheIconUnderItsNewName) {
  serveHeldPage("/slow");
  server.start();
  std::string before = dir / "before.webloc", after = dir / "after.webloc";
  writeWebloc(before, server.url("/slow"));

  RunningProgram program(snapGlyphCommand({"-v", "-ni", before}), options());
  ASSERT_TRUE(eventually([&] { return requested.load(); }));
  std::filesystem::rename(before, after);
  release = true;
  ProgramResult r = program.wait();
  EXPECT_NE(r.out.find(" -> file had moved: " + after + "\n -> done: " + before + "\n"),
            std::string::npos)
      << r.out;
  auto icon = customIconByGio(after);
  ASSERT_TRUE(icon);
  EXPECT_TRUE(colourNear(icon->pixelAt(200, 200), PAGE_GREEN));
}

// A link file removed while its page loads, and a new one written under its
// name for another page: the new file does not get the old page's icon
// (recorded as made for it, a later run would skip it); a later run gives it
// its own. One written anew with the same address is the same link.
TEST_F(Iconify, AFileReplacedWhileLoadingDoesNotGetTheOldPagesIcon) {
  serveHeldPage("/slow");
  serve("/blue", solidPage("rgb(0,0,255)"));
  server.start();
  for (const std::string& replacement : {server.url("/blue"), server.url("/slow")}) {
    SCOPED_TRACE(replacement);
    std::string file = dir / "link.webloc";
    writeWebloc(file, server.url("/slow"));
    requested = release = false;
    RunningProgram program(snapGlyphCommand({"-v", "-ni", "-f", file}), options());
    ASSERT_TRUE(eventually([&] { return requested.load(); }));
    std::filesystem::remove(file);
    writeWebloc(file, replacement);
    release = true;
    ProgramResult r = program.wait();
    if (replacement == server.url("/slow")) {
      EXPECT_NE(r.out.find(" -> done: " + file), std::string::npos) << r.out << r.err;
      EXPECT_TRUE(colourNear(customIconByGio(file)->pixelAt(200, 200), PAGE_GREEN));
      continue;
    }
    EXPECT_NE(r.err.find(" -> FAIL: Cannot find file."), std::string::npos) << r.out << r.err;
    EXPECT_EQ(customIconUriByGio(file), "");
    ProgramResult later = snapGlyph({"-ni", file});
    EXPECT_EQ(later.err, "");
    EXPECT_TRUE(colourNear(customIconByGio(file)->pixelAt(200, 200), ICON_BLUE));
  }
}

TEST_F(Iconify, DeletedFileIsFoundAgainByUrlAmongFilesWithoutIcon) {
  std::string gone = dir / "gone.webloc", twin = dir / "twin.webloc", upper = dir / "upper.WEBLOC";
  serveGoneTwinAndUpper(gone, twin, upper);
  writeWebloc(dir / "other.webloc", server.url("/other"));

  ProgramResult r = runDeletingWhileLoading({"-v", "-ni", gone}, gone);
  EXPECT_NE(r.out.find(" -> can't find file even through its alias handle (moved to another "
                       "volume?).\n    searching in containing folder for .weblocs with the same "
                       "URL.\n    found file with matching URL:\n      " +
                       twin + "\n -> done: " + gone + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(customIconByGio(twin).has_value());
  EXPECT_EQ(customIconUriByGio(upper), "");
}

TEST_F(Iconify, DeletedFileWhoseTwinHasAnIconFailsAndChangesNothing) {
  std::string gone = dir / "gone.webloc", twin = dir / "twin.webloc", upper = dir / "upper.WEBLOC";
  serveGoneTwinAndUpper(gone, twin, upper);
  auto old = platform::Image::create(512, 512);
  old->fill(RED);
  base::ErrorValue error;
  ASSERT_TRUE(platform::setCustomIcon(*old, twin, &error)) << error.description;
  std::string twinIcon = customIconUriByGio(twin);

  ProgramResult r = runDeletingWhileLoading({"-ni", gone}, gone);
  EXPECT_EQ(r.err,
            " -> FAIL: Cannot find file. Must have been moved to another volume or deleted.\n");
  EXPECT_EQ(customIconUriByGio(twin), twinIcon);
  EXPECT_TRUE(colourNear(customIconByGio(twin)->pixelAt(200, 200), RED));
  EXPECT_EQ(customIconUriByGio(upper), "");
}

TEST_F(Iconify, WithoutSessionBusTheRefusedIconIsAFailureNotDone) {
  serve("/", solidPage("rgb(0,160,0)"));
  server.start();
  std::vector<std::string> files = {dir / "a.webloc", dir / "b.webloc"};
  for (const std::string& file : files) writeWebloc(file, server.url("/"));
  ProgramResult r =
      snapGlyph({"-v", "-ni", dir.path()}, options({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}}));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out.find(" -> done"), std::string::npos) << r.out;
  for (const std::string& file : files) {
    EXPECT_NE(r.err.find(" -> FAIL: Cannot set icon: no desktop session bus\n    " + file + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(customIconUriByGio(file), "");
  }
  // The cause and the cure, once.
  EXPECT_EQ(countOf(r.err, "or under dbus-run-session"), 1) << r.err;
}

TEST_F(Iconify, ManyFilesAtOnceAllFinishAndNoBrowserOutlivesTheRun) {
  for (int i = 0; i < 3; ++i)
    serve("/p" + std::to_string(i), solidPage(i == 0 ? "rgb(0,160,0)" : "white",
                                              "<title>page " + std::to_string(i) + "</title>"));
  server.start();
  const int files = 30;
  for (int i = 0; i < files; ++i)
    writeWebloc(dir / ("f" + std::to_string(i) + ".webloc"),
                server.url("/p" + std::to_string(i % 3)));

  ProgramResult r = snapGlyph({"-v", dir.path()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(countOf(r.out, " -> done: "), files);
  for (int i = 0; i < files; ++i)
    EXPECT_NE(customIconUriByGio(dir / ("f" + std::to_string(i) + ".webloc")), "");
  // The test process adopts orphans, so a browser left behind would show up
  // here; its helpers get a moment to notice that the browser has gone.
  EXPECT_TRUE(eventually([] { return childProcesses().empty(); })) << childProcesses().size();
}

TEST_F(Iconify, ABrowserThatCannotStartIsReportedOnceAndEveryFileFails) {
  serve("/", solidPage("white"));
  server.start();
  writeWebloc(dir / "a.webloc", server.url("/"));
  writeWebloc(dir / "b.webloc", server.url("/"));
  ProgramResult r = snapGlyph({dir.path()}, options({{"CHROME_PATH", dir / "no-such-browser"}}));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(countOf(r.err, "Error: cannot start the web browser"), 1) << r.err;
  EXPECT_NE(r.err.find("Install the package chromium-headless-shell (or chromium), or set "
                       "CHROME_PATH"),
            std::string::npos);
  EXPECT_EQ(countOf(r.err, " -> FAIL: "), 2) << r.err;

  // Failures arrive from the run loop like every other outcome: after every
  // worker has started.
  ProgramResult merged =
      runProgram({"/bin/sh", "-c", "exec \"$0\" -v \"$1\" 2>&1", snapGlyphBinary(), dir.path()},
                 options({{"CHROME_PATH", dir / "no-such-browser"}}));
  EXPECT_LT(merged.out.rfind("start: "), merged.out.find(" -> FAIL: ")) << merged.out;
}

TEST_F(Iconify, AnInterruptedRunLeavesNoBrowserBehind) {
  server.routes().Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
    requested = true;
    eventually([&] { return release.load(); });
    res.set_content("late", "text/plain");
  });
  server.start();
  writeWebloc(dir / "slow.webloc", server.url("/slow"));
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    requested = false;
    // The browser's private profile goes into this folder, which must end up empty.
    std::string tmp = dir / ("tmp" + std::to_string(sig));
    ::mkdir(tmp.c_str(), 0700);
    RunningProgram program(snapGlyphCommand({dir / "slow.webloc"}), options({{"TMPDIR", tmp}}));
    ASSERT_TRUE(eventually([&] { return requested.load(); }));
    ::kill(program.pid(), sig);
    ProgramResult r = program.wait();
    EXPECT_NE(r.exitStatus, 0);
    EXPECT_TRUE(eventually([] { return childProcesses().empty(); })) << childProcesses().size();
    EXPECT_EQ(platform::contentsOfDirectory(tmp), std::vector<std::string>{});
  }
  release = true;
}

// Protocol order that real pages produce only by chance, replayed by a
// stand-in browser: the replayed about:blank stop is ignored, the main frame
// stopping while a sub-frame loads does not finish the page, a sub-frame load
// replaced by another (-999) is no failure, and the favicon arrives before
// the page counts as loaded.
TEST_F(Iconify, RecordedProtocolOrderFromAStandInBrowser) {
  std::string file = dir / "page.webloc";
  writeWebloc(file, "http://recorded.test/");
  ProgramResult r = snapGlyph({"-v", file}, options({{"CHROME_PATH", FAKE_BROWSER}}));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "start: " + file +
                       "\n  url: http://recorded.test/\n -> got a favicon.\n -> done: " + file +
                       "\n");
  auto icon = customIconByGio(file);
  ASSERT_TRUE(icon);
  expectPageAndFavicon(*icon, PAGE_GREEN, ICON_BLUE);

  // Without the favicon wait nothing hides an early finish: the capture must
  // still show the navigated page.
  ProgramResult noIcon = snapGlyph({"-f", "-ni", file}, options({{"CHROME_PATH", FAKE_BROWSER}}));
  EXPECT_EQ(noIcon.out + noIcon.err, "");
  icon = customIconByGio(file);
  ASSERT_TRUE(icon);
  expectPageAndFavicon(*icon, PAGE_GREEN, std::nullopt);
}

// A file made anew under the name of one with an icon is a new file: an
// ordinary run gives it its own icon; an icon set by hand is kept.
// A thumbnail cache that cannot be written (full, read-only; here a file
// stands where its folder would) costs no icon, and -v says so.
TEST_F(Iconify, ThumbnailsThatCannotBeWrittenAreNamedInVerboseOutput) {
  std::string file = dir / "page.webloc", notAFolder = dir / "cache";
  writeWebloc(file, "http://recorded.test/");
  writeTextFile(notAFolder, "a file");
  ProgramResult r =
      snapGlyph({"-v", "-ni", file},
                options({{"CHROME_PATH", FAKE_BROWSER}, {"XDG_CACHE_HOME", notAFolder}}));
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(" -> thumbnails not written: " + notAFolder + "/thumbnails/x-large: "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" -> done: " + file), std::string::npos);
  EXPECT_TRUE(customIconByGio(file).has_value());
}

TEST_F(Iconify, AFileMadeAnewUnderAnOldNameGetsItsOwnIcon) {
  serve("/red", solidPage("rgb(255,0,0)"));
  serve("/green", solidPage("rgb(0,160,0)"));
  server.start();
  std::string file = dir / "x.webloc", byHand = dir / "hand.webloc";
  writeWebloc(file, server.url("/red"));
  writeWebloc(byHand, server.url("/red"));
  ASSERT_EQ(snapGlyph({"-ni", dir.path()}).exitStatus, 0);
  ASSERT_TRUE(colourNear(customIconByGio(file)->pixelAt(200, 200), RED));
  writeTextFile(dir / "mine.png", solidPng(64, 64, 0, 0, 255));
  ASSERT_EQ(runProgram({"/usr/bin/gio", "set", byHand, "metadata::custom-icon",
                        "file://" + dir / "mine.png"})
                .exitStatus,
            0);

  std::filesystem::remove(file);
  writeWebloc(file, server.url("/green"));
  ProgramResult r = snapGlyph({"-v", "-ni", dir.path()});
  EXPECT_NE(r.out.find(" -> done: " + file), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("File already has a custom icon: " + byHand), std::string::npos) << r.out;
  EXPECT_TRUE(colourNear(customIconByGio(file)->pixelAt(200, 200), PAGE_GREEN));
  EXPECT_EQ(customIconUriByGio(byHand), "file://" + dir / "mine.png");
}

// The metadata daemon that stores the icons is killed mid-run; the session
// bus starts a new one, and no file fails for it. On a bus of the test's own,
// so the tests beside it keep their daemon.
TEST_F(Iconify, TheMetadataDaemonKilledMidRunCostsNoIcon) {
  PrivateSessionBus bus(dir.path());
  ASSERT_NE(bus.address(), "");
  bus.useInThisProcess();  // for the checks through gio
  serve("/", solidPage("rgb(0,160,0)"));
  server.start();
  const int files = 60;
  std::vector<std::string> paths;
  for (int i = 0; i < files; ++i) {
    paths.push_back(dir / ("f" + std::to_string(i) + ".webloc"));
    writeWebloc(paths.back(), server.url("/?" + std::to_string(i)));
  }
  unsetCustomIconByGio(paths.front());  // the daemon is running before the run
  RunningProgram run(snapGlyphCommand({"-v", "-ni", dir.path()}), options(bus.environment()));
  auto stored = [&] {
    int n = 0;
    for (const std::string& path : paths)
      n += platform::fileExistsAtPath(platform::customIconFileForPath(path));
    return n;
  };
  eventually([&] { return stored() >= 5; }, std::chrono::seconds(6), std::chrono::milliseconds(2));
  pid_t daemon = bus.ownerOf("org.gtk.vfs.Metadata");
  ASSERT_GT(daemon, 0);
  ::kill(daemon, SIGTERM);
  ProgramResult r = run.wait();
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err.find(" -> FAIL"), std::string::npos) << r.err;
  EXPECT_EQ(countOf(r.out, " -> done: "), files);
  for (const std::string& path : paths) EXPECT_NE(customIconUriByGio(path), "") << path;
}

// A file manager that has listed the folder sees the new icon: the file's
// watchers hear that its attributes changed (a change of metadata alone
// reaches none of them), and its content and modification time stay.
TEST_F(Iconify, FoldersWatchersHearOfTheNewIcon) {
  serve("/", solidPage("rgb(0,160,0)"));
  server.start();
  std::string file = dir / "page.webloc";
  writeWebloc(file, server.url("/"));
  std::string before = readTextFile(file);
  auto modified = std::filesystem::last_write_time(file);

  platform::GObjectPtr<GFile> folder(g_file_new_for_path(dir.path().c_str()));
  platform::GObjectPtr<GFileMonitor> monitor(
      g_file_monitor_directory(folder.get(), G_FILE_MONITOR_NONE, nullptr, nullptr));
  ASSERT_TRUE(monitor);
  std::atomic<bool> heard{false};
  g_signal_connect(monitor.get(), "changed",
                   G_CALLBACK(+[](GFileMonitor*, GFile* changed, GFile*, GFileMonitorEvent event,
                                  gpointer heardIt) {
                     platform::GCharPtr name(g_file_get_basename(changed));
                     if (std::string(name.get()) == "page.webloc" &&
                         (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED ||
                          event == G_FILE_MONITOR_EVENT_CHANGED))
                       static_cast<std::atomic<bool>*>(heardIt)->store(true);
                   }),
                   &heard);

  ProgramResult r = snapGlyph({"-ni", file});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  ASSERT_TRUE(customIconByGio(file));
  EXPECT_TRUE(eventually([&] {
    while (g_main_context_iteration(nullptr, false)) {
    }
    return heard.load();
  })) << "no watcher heard of the icon";
  EXPECT_EQ(readTextFile(file), before);
  EXPECT_EQ(std::filesystem::last_write_time(file), modified);
}

// Site icons and captures on real pages: icons found through the page's
// links or /favicon.ico, each fetched once per run; ICO files decoded by
// their own directory; the capture showing what the view shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "base/base64.h"
#include "support/iconify_fixture.h"

namespace {

const platform::Rgba YELLOW{255, 255, 0, 255};

class PageIcons : public IconifyTest {
 protected:
  // Serves body under path (an empty body: 404) and counts the tool's own
  // requests for it. Chromium's own icon requests, which it makes for every
  // page, are asked for as images; the tool's are not.
  void serveCounted(const std::string& path, const std::string& body, const std::string& type) {
    server.routes().Get(
        path, [this, path, body, type](const httplib::Request& req, httplib::Response& res) {
          if (req.get_header_value("Sec-Fetch-Dest") != "image") {
            std::lock_guard<std::mutex> lock(mutex);
            ++requests[path];
          }
          if (body.empty())
            res.status = 404;
          else
            res.set_content(body, type.c_str());
        });
  }
  int requestsFor(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    return requests[path];
  }

  std::mutex mutex;
  std::map<std::string, int> requests;
};

}  // namespace

TEST_F(PageIcons, EachIconUrlIsRequestedOncePerRunWhetherItExistsOrNot) {
  serveCounted("/favicon.ico", "", "");
  serveCounted("/shared.png", solidPng(64, 64, 0, 0, 255), "image/png");
  const int pages = 6;
  for (int i = 0; i < pages; ++i) {
    std::string n = std::to_string(i);
    serve("/plain" + n, solidPage("rgb(0,160,0)"));
    serve("/linked" + n, solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/shared.png\">"));
  }
  server.start();
  for (int i = 0; i < pages; ++i) {
    std::string n = std::to_string(i);
    writeWebloc(dir / ("plain" + n + ".webloc"), server.url("/plain" + n));
    writeWebloc(dir / ("linked" + n + ".webloc"), server.url("/linked" + n));
  }
  ProgramResult r = snapGlyph({"-v", dir.path()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(countOf(r.out, " -> done: "), 2 * pages);
  EXPECT_EQ(countOf(r.out, " -> got a favicon."), pages);
  EXPECT_EQ(requestsFor("/favicon.ico"), 1);
  EXPECT_EQ(requestsFor("/shared.png"), 1);
  for (int i = 0; i < pages; ++i) {
    std::string n = std::to_string(i);
    auto plain = customIconByGio(dir / ("plain" + n + ".webloc"));
    auto linked = customIconByGio(dir / ("linked" + n + ".webloc"));
    ASSERT_TRUE(plain && linked);
    expectPageAndFavicon(*plain, PAGE_GREEN, std::nullopt);
    expectPageAndFavicon(*linked, PAGE_GREEN, ICON_BLUE);
  }
}

TEST_F(PageIcons, DataAndIcoIconsAndBrokenOnesWithoutNoise) {
  std::string dataIcon = "data:image/png;base64," + *base64Encoding([] {
                           std::string png = solidPng(16, 16, 255, 0, 0);
                           return ByteBuffer(png.begin(), png.end());
                         }());
  serve("/data", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"" + dataIcon + "\">"));
  serve("/mixed", solidPage("rgb(0,160,0)", "<link rel=\"shortcut icon\" href=\"/mixed.ico\">"));
  serve("/mixed.ico",
        icoFile({{16, RED, false}, {32, RED, false}, {48, ICON_BLUE, false}, {256, YELLOW, true}}),
        "image/x-icon");
  serve("/pngs", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/pngs.ico\">"));
  serve("/pngs.ico", icoFile({{256, ICON_BLUE, true}, {16, RED, true}}), "image/x-icon");
  std::string cut = icoFile({{16, RED, false}, {256, YELLOW, true}});
  serve("/cut", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/cut.ico\">"));
  serve("/cut.ico", cut.substr(0, cut.size() / 2), "image/x-icon");
  serve("/noise", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/noise.png\">"));
  serve("/noise.png", std::string("\x89PNG\r\n\x1a\n broken ") + std::string(5000, '\xff'),
        "image/png");
  server.routes().Get("/favicon.ico",
                      [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  server.start();
  for (const char* name : {"data", "mixed", "pngs", "cut", "noise"})
    writeWebloc(dir / (std::string(name) + ".webloc"), server.url(std::string("/") + name));

  ProgramResult r = snapGlyph({"-v", dir.path()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(countOf(r.out, " -> done: "), 5);
  EXPECT_EQ(countOf(r.out, " -> got a favicon."), 3);
  const std::pair<const char*, std::optional<platform::Rgba>> expected[] = {
      {"data", RED},
      {"mixed", ICON_BLUE},
      {"pngs", ICON_BLUE},
      {"cut", std::nullopt},
      {"noise", std::nullopt}};
  for (const auto& [name, colour] : expected) {
    SCOPED_TRACE(name);
    auto icon = customIconByGio(dir / (std::string(name) + ".webloc"));
    ASSERT_TRUE(icon);
    expectPageAndFavicon(*icon, PAGE_GREEN, colour);
  }
}

TEST_F(PageIcons, TheCaptureShowsThePartOfThePageTheViewShows) {
  serve("/long", page("<div style=\"height:2000px;background:rgb(255,0,0)\"></div>"
                      "<div id=\"bottom\" style=\"height:2000px;background:rgb(0,0,255)\"></div>"));
  serve("/scrolls", page("<div style=\"height:300px;background:rgb(255,0,0)\"></div>"
                         "<div style=\"height:3000px;background:rgb(0,160,0)\"></div>"
                         "<script>scrollTo(0, 300)</script>"));
  server.start();
  writeWebloc(dir / "top.webloc", server.url("/long"));
  writeWebloc(dir / "bottom.webloc", server.url("/long#bottom"));
  writeWebloc(dir / "scrolls.webloc", server.url("/scrolls"));

  ProgramResult r = snapGlyph({"-ni", dir.path()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  const std::pair<const char*, platform::Rgba> expected[] = {
      {"top", RED}, {"bottom", ICON_BLUE}, {"scrolls", PAGE_GREEN}};
  for (const auto& [name, colour] : expected) {
    SCOPED_TRACE(name);
    auto icon = customIconByGio(dir / (std::string(name) + ".webloc"));
    ASSERT_TRUE(icon);
    // The whole screenshot square, top rows included.
    for (int y : {33, 100, 200, 350}) EXPECT_TRUE(colourNear(icon->pixelAt(200, y), colour)) << y;
  }
}

// The capture is rendered at the 320 pixels it is drawn at; it looks like a
// full 700-pixel screenshot of the page scaled down.
TEST_F(PageIcons, TheSmallCaptureLooksLikeTheFullScreenshotScaledDown) {
  serve("/detail", page("<div style=\"padding:30px;font:24px 'DejaVu Sans'\">"
                        "<h1 style=\"color:#a02020\">A heading in red</h1>"
                        "<p>Text in several lines, so that there is detail to lose when the "
                        "page is scaled: the quick brown fox jumps over the lazy dog.</p>"
                        "<div style=\"width:300px;height:120px;background:linear-gradient("
                        "90deg,#0000ff,#00ff00)\"></div></div>"));
  server.start();
  std::string file = dir / "detail.webloc";
  writeWebloc(file, server.url("/detail"));
  ASSERT_EQ(snapGlyph({"-ni", file}).exitStatus, 0);
  auto icon = customIconByGio(file);
  ASSERT_TRUE(icon);

  // The reference: Chromium's own screenshot of the page at 700 x 700.
  std::string profile = dir / "profile", shot = dir / "shot.png";
  std::vector<std::string> chrome = {"/usr/bin/chromium",
                                     "--headless",
                                     "--disable-gpu",
                                     "--hide-scrollbars",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--user-data-dir=" + profile,
                                     "--window-size=700,700",
                                     "--screenshot=" + shot,
                                     server.url("/detail")};
  if (::geteuid() == 0) chrome.push_back("--no-sandbox");
  ProgramOptions quiet;
  quiet.env = {{"HOME", profile}};
  ASSERT_EQ(runProgram(chrome, quiet).exitStatus, 0);
  auto reference = platform::Image::decode(readTextFile(shot));
  ASSERT_TRUE(reference);
  ASSERT_EQ(reference->width(), 700);
  auto scaled = reference->scaledTo(320, 320);
  ASSERT_TRUE(scaled);
  double difference = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 320; ++x) {
      platform::Rgba a = icon->pixelAt(95 + x, 32 + y), b = scaled->pixelAt(x, y);
      difference += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
  difference /= 320.0 * 320.0 * 3;
  EXPECT_LT(difference, 6.0) << difference;  // mean difference per channel, of 255 (1.6 seen)
}

// Pages of one site, one at a time in one browser, as they share a window of
// the site: each page marks local and session storage, a cookie and
// window.name (again as it is left, and on a timer), and one of them is
// asked to scroll down to its blue half; a page that finds the session
// storage, the name or the history of an earlier one turns red, and so does
// a page asked to scroll after it has loaded. None may: every page starts as
// a new window of its site would. What the site keeps across its windows
// (cookies, local storage) the later pages do see, as in a person's browser;
// a page of another site sees none of it. Most addresses differ only in
// their fragment, so that in a tab still showing the last page the next one
// would only scroll it (whatever the order the folder lists them in); two
// have none, and one of them at least loads straight from the page before.
TEST_F(PageIcons, EveryPageStartsAsANewWindowOfItsSite) {
  std::mutex mutex;
  std::vector<std::string> seen;  // what each page found of its site, as it told
  serve("/p", page("<div id=\"top\" style=\"height:3000px;background:rgb(0,160,0)\"></div>"
                   "<div id=\"down\" style=\"height:3000px;background:rgb(0,0,255)\"></div>"
                   "<script>"
                   "function red() { document.body.innerHTML ="
                   "    '<div style=\"height:9000px;background:rgb(255,0,0)\"></div>'; }"
                   "if (sessionStorage.length || window.name || history.length > 2) red();"
                   "onhashchange = red;"
                   "new Image().src = '/seen?' + location.host + ':' +"
                   "    (localStorage.length && document.cookie ? 'kept' : 'new');"
                   "localStorage.seen = sessionStorage.seen = window.name = '1';"
                   "onpagehide = () => { sessionStorage.left = window.name = '1'; };"
                   "setInterval(() => { window.name = '1'; }, 5);"
                   "document.cookie = 'seen=1; max-age=600';"
                   "</script>"));
  server.routes().Get("/seen", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(req.target.substr(req.target.find('?') + 1));
    res.set_content(solidPng(1, 1, 0, 160, 0), "image/png");
  });
  server.start();
  std::string port = std::to_string(server.port());
  const std::pair<const char*, std::string> files[] = {
      {"down", server.url("/p#down")},       {"top", server.url("/p#top")},
      {"nowhere", server.url("/p#nowhere")}, {"plain", server.url("/p?plain")},
      {"plain2", server.url("/p?plain2")},   {"other", "http://other.test:" + port + "/p#top"}};
  for (const auto& [name, url] : files) writeWebloc(dir / (std::string(name) + ".webloc"), url);

  // One browser, one page at a time.
  ProgramResult r = snapGlyph(
      {"-ni", dir.path()},
      options({{"SNAPGLYPH_BROWSERS", "1"},
               {"SNAPGLYPH_MAX_PAGES", "1"},
               {"SNAPGLYPH_MAX_OPEN_PAGES", "1"},
               {"SNAPGLYPH_BROWSER_FLAGS", "'--host-resolver-rules=MAP other.test 127.0.0.1'"}}));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  for (const auto& [name, url] : files) {
    SCOPED_TRACE(name);
    auto icon = customIconByGio(dir / (std::string(name) + ".webloc"));
    ASSERT_TRUE(icon);
    platform::Rgba expected = url.find("#down") != std::string::npos ? ICON_BLUE : PAGE_GREEN;
    for (int y : {100, 350}) EXPECT_TRUE(colourNear(icon->pixelAt(200, y), expected)) << y;
  }
  std::lock_guard<std::mutex> lock(mutex);
  std::string site = "127.0.0.1:" + port;
  EXPECT_EQ(std::count(seen.begin(), seen.end(), site + ":new"), 1)
      << ::testing::PrintToString(seen);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), site + ":kept"), 4)
      << ::testing::PrintToString(seen);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "other.test:" + port + ":new"), 1)
      << ::testing::PrintToString(seen);
}

// What one link leaves in the browser reaches no link it must not: not the
// credentials given in its address (such a link has a window and context of
// its own, even among the pages of its site), not a service worker of
// another site. The plain link's page is held until the first has logged in
// and the second's worker is ready (that page loads until then); then it
// asks its server for an image (with the first link's credentials if they
// were shared) and loads a frame (which the worker would answer in red).
TEST_F(PageIcons, NoLinkGetsTheCredentialsOrServiceWorkerOfAnother) {
  std::atomic<bool> loggedIn{false}, workerReady{false}, probeHadCredentials{false},
      frameServed{false};
  auto& routes = server.routes();
  routes.Get("/secret", [&](const httplib::Request& req, httplib::Response& res) {
    if (!req.has_header("Authorization")) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"links\"");
      return;
    }
    loggedIn = true;
    res.set_content(solidPage("rgb(0,160,0)"), "text/html");
  });
  routes.Get("/worker", [&](const httplib::Request&, httplib::Response& res) {
    // The frame keeps the page loading until its worker is ready.
    res.set_content(page("<iframe src=\"/hold\"></iframe>",
                         "<script>navigator.serviceWorker.register('/sw.js')"
                         ".then(() => navigator.serviceWorker.ready)"
                         ".then(() => fetch('/worker-ready'));</script>"),
                    "text/html");
  });
  routes.Get("/hold", [&](const httplib::Request&, httplib::Response& res) {
    eventually([&] { return workerReady.load(); }, std::chrono::seconds(60));
    res.set_content("", "text/html");
  });
  routes.Get("/sw.js", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "self.oninstall = () => self.skipWaiting();"
        "self.onactivate = e => e.waitUntil(clients.claim());"
        "self.onfetch = e => { if (e.request.mode == 'navigate') e.respondWith(new Response("
        "  '<body style=\"margin:0;background:rgb(255,0,0)\">', "
        "  {headers: {'content-type': 'text/html'}})); };",
        "text/javascript");
  });
  routes.Get("/worker-ready", [&](const httplib::Request&, httplib::Response& res) {
    workerReady = true;
    res.set_content("", "text/plain");
  });
  routes.Get("/plain", [&](const httplib::Request&, httplib::Response& res) {
    eventually([&] { return loggedIn && workerReady; }, std::chrono::seconds(60));
    res.set_content(page("<img src=\"/probe.png\" style=\"display:block\">"
                         "<iframe src=\"/frame\" style=\"border:0;width:700px;height:700px\">"
                         "</iframe>"),
                    "text/html");
  });
  routes.Get("/probe.png", [&](const httplib::Request& req, httplib::Response& res) {
    probeHadCredentials = req.has_header("Authorization");
    res.set_content(solidPng(1, 1, 0, 160, 0), "image/png");
  });
  routes.Get("/frame", [&](const httplib::Request&, httplib::Response& res) {
    frameServed = true;
    res.set_content(solidPage("rgb(0,160,0)"), "text/html");
  });
  server.start();
  std::string hostAndPort = server.url("").substr(std::string("http://").size());
  writeWebloc(dir / "secret.webloc", "http://ann:pw@" + hostAndPort + "/secret");
  // localhost: another site, where a worker may register over http too.
  writeWebloc(dir / "worker.webloc",
              "http://localhost:" + std::to_string(server.port()) + "/worker");
  writeWebloc(dir / "plain.webloc", server.url("/plain"));

  ProgramResult r = snapGlyph({"-ni", dir.path()}, options({{"SNAPGLYPH_BROWSERS", "1"}}));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(loggedIn && workerReady);  // what the first two links leave is real
  EXPECT_FALSE(probeHadCredentials);
  EXPECT_TRUE(frameServed);
  auto icon = customIconByGio(dir / "plain.webloc");
  ASSERT_TRUE(icon);
  EXPECT_TRUE(colourNear(icon->pixelAt(200, 200), PAGE_GREEN));
}

// A page that hangs its renderer when it is left (before and while it
// unloads) does not hold up the page that takes its tab next, whichever of
// the two the folder lists first, nor the end of the run.
TEST_F(PageIcons, APageThatHangsWhenLeftDoesNotHoldUpTheNext) {
  serve("/stuck",
        solidPage("rgb(0,160,0)",
                  "<script>onbeforeunload = onpagehide = () => { while (1) {} }</script>"));
  serve("/next", solidPage("rgb(0,0,255)"));
  server.start();
  writeWebloc(dir / "stuck.webloc", server.url("/stuck"));
  writeWebloc(dir / "next.webloc", server.url("/next"));

  ProgramResult r =
      snapGlyph({"-v", "-ni", dir.path()}, options({{"SNAPGLYPH_BROWSERS", "1"},
                                                    {"SNAPGLYPH_MAX_PAGES", "1"},
                                                    {"SNAPGLYPH_MAX_OPEN_PAGES", "1"}}));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(countOf(r.out, " -> done: "), 2) << r.out;
  for (const auto& [name, colour] :
       {std::pair{"stuck", PAGE_GREEN}, std::pair{"next", ICON_BLUE}}) {
    auto icon = customIconByGio(dir / (std::string(name) + ".webloc"));
    ASSERT_TRUE(icon) << name;
    EXPECT_TRUE(colourNear(icon->pixelAt(200, 200), colour)) << name;
  }
}

// A site icon that answers late holds up neither another page (the loading
// slot goes when the page has loaded, and a page open only for its icon
// leaves the bound of open pages to the others) nor its own icon, which is
// set without it at first and again with it when it comes.
TEST_F(PageIcons, ASlowIconHostCostsOnlyItsOwnPagesWait) {
  auto asked = std::make_shared<std::atomic<int>>(0);
  server.routes().Get(R"(/slow\d\.png)",
                      [this, asked](const httplib::Request&, httplib::Response& res) {
                        ++*asked;
                        eventually([&] { return release.load(); }, std::chrono::seconds(60));
                        res.set_content(solidPng(64, 64, 0, 0, 255), "image/png");
                      });
  serve("/slow1", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/slow1.png\">"));
  serve("/slow2", solidPage("rgb(0,160,0)", "<link rel=\"icon\" href=\"/slow2.png\">"));
  serve("/plain", solidPage("rgb(0,160,0)"));
  server.start();
  std::vector<std::string> slow = {dir / "slow1.webloc", dir / "slow2.webloc"};
  std::string plain = dir / "plain.webloc";
  writeWebloc(slow[0], server.url("/slow1"));
  writeWebloc(slow[1], server.url("/slow2"));
  writeWebloc(plain, server.url("/plain"));
  // One browser loading one page at a time, one page open: whatever the
  // order, a page gets the slot and may open only once the one before
  // waits for nothing but its icon.
  RunningProgram run(snapGlyphCommand({"-v", dir.path()}),
                     options({{"SNAPGLYPH_BROWSERS", "1"},
                              {"SNAPGLYPH_MAX_PAGES", "1"},
                              {"SNAPGLYPH_MAX_OPEN_PAGES", "1"}}));
  // Every icon is set while both site icons are still held.
  auto allSet = [&] {
    return customIconByGio(slow[0]) && customIconByGio(slow[1]) && customIconByGio(plain);
  };
  ASSERT_TRUE(eventually(allSet, std::chrono::seconds(60)));
  EXPECT_TRUE(*asked == 2 && !release) << "the icons were not held";
  for (const std::string& file : slow)
    expectPageAndFavicon(*customIconByGio(file), PAGE_GREEN, std::nullopt);
  release = true;
  ProgramResult r = run.wait();
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(countOf(r.out, " -> got a favicon."), 2) << r.out;
  // Set again with the site icon once it came.
  for (const std::string& file : slow)
    expectPageAndFavicon(*customIconByGio(file), PAGE_GREEN, ICON_BLUE);
  expectPageAndFavicon(*customIconByGio(plain), PAGE_GREEN, std::nullopt);
}

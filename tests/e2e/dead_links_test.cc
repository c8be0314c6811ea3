// Dead links marked (SNAPGLYPH_MARK_DEAD_LINKS=1), end to end: a folder of
// links that are dead for each cause and links that are not, served on
// 127.0.0.1 (names through the browser's resolver rules), the icons checked
// by their pixels at the sizes file managers draw, the record each file
// keeps, a site that recovers, and a run without the setting that leaves
// everything as it always was.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include "iconify/link_health.h"
#include "support/iconify_fixture.h"
#include "support/tls_cert.h"

namespace {

const platform::Rgba MARK_RED{204, 18, 18, 255};

// A server on 127.0.0.1 that resets every connection it takes (until destroyed).
class ResettingServer {
 public:
  ResettingServer() {
    fd_ = listenOnLoopback(16, &port_);
    if (fd_ < 0) throw std::runtime_error("the resetting server cannot listen");
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        linger hard{1, 0};  // closed with a reset, not a goodbye
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        ::close(client);
      }
    });
  }
  ~ResettingServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class DeadLinks : public IconifyTest {
 protected:
  void SetUp() override {
    IconifyTest::SetUp();
    serve("/", solidPage("rgb(0,160,0)"));
    serve("/live", solidPage("rgb(0,160,0)"));
    answer("/gone", 404, solidPage("rgb(0,160,0)"));
    answer("/removed", 410, solidPage("rgb(0,160,0)"));
    answer("/forbidden", 403, solidPage("rgb(0,160,0)"));
    answer("/busy", 429, solidPage("rgb(0,160,0)"));
    server.routes().Get("/login", [](const httplib::Request&, httplib::Response& res) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"private\"");
      res.set_content("login required", "text/plain");
    });
    serveHeldPage("/slow");
    server.routes().Get("/down", [this](const httplib::Request&, httplib::Response& res) {
      res.status = downStatus;
      res.set_content(solidPage("rgb(0,160,0)"), "text/html");
    });
    server.routes().Get("/sometimes", [this](const httplib::Request&, httplib::Response& res) {
      // A download, which a page load refuses: a page that fails.
      if (failing) res.set_header("Content-Disposition", "attachment; filename=page.html");
      res.set_content(solidPage("rgb(0,160,0)"), "text/html");
    });
    server.routes().Get("/old/article", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://parked.test:" + std::to_string(server.port()) + "/", 301);
    });
    server.start();
  }
  void answer(const std::string& path, int status, const std::string& body) {
    server.routes().Get(
        path, [this, path, status, body](const httplib::Request&, httplib::Response& res) {
          res.status = recovered.count(path) ? 200 : status;
          res.set_content(body, "text/html");
        });
  }
  ProgramOptions marking(bool on = true) {
    return options({{"SNAPGLYPH_MARK_DEAD_LINKS", on ? "1" : "0"},
                    {"SNAPGLYPH_BROWSER_FLAGS",
                     "'--host-resolver-rules=MAP old.test 127.0.0.1, MAP parked.test 127.0.0.1, "
                     "MAP nohost.test ~NOTFOUND'"}});
  }
  std::string link(const std::string& name, const std::string& url) {
    std::string path = dir.path() + "/" + name + ".webloc";
    writeWebloc(path, url);
    return path;
  }
  std::optional<iconify::LinkCheck> record(const std::string& path) {
    return iconify::parseLinkCheckRecord(metadataByGio(path, iconify::LINK_CHECK_RECORD));
  }
  // The mark at the sizes file managers draw: the red band over the lower
  // page and the red disc at its top right; above the band, the page.
  void expectMarked(const std::string& path, std::optional<platform::Rgba> pageColour) {
    auto icon = customIconByGio(path);
    ASSERT_TRUE(icon) << path;
    for (int side : {48, 96, 512}) {
      SCOPED_TRACE(path + " at " + std::to_string(side));
      auto drawn = icon->scaledTo(side, side);
      ASSERT_TRUE(drawn);
      auto at = [&](double x, double y) {
        return drawn->pixelAt(static_cast<int>(x * side / 512), static_cast<int>(y * side / 512));
      };
      EXPECT_TRUE(colourNear(at(84, 416), MARK_RED, 40));  // the band's left end
      EXPECT_TRUE(colourNear(at(350, 62), MARK_RED, 40));  // the disc beside its "!"
      if (pageColour) {
        EXPECT_TRUE(colourNear(at(255, 190), *pageColour, 40));
      }
    }
  }
  void expectPageIcon(const std::string& path) {
    auto icon = customIconByGio(path);
    ASSERT_TRUE(icon) << path;
    expectPageAndFavicon(*icon, PAGE_GREEN, std::nullopt);
    EXPECT_FALSE(colourNear(icon->pixelAt(84, 416), MARK_RED, 40)) << path;
  }
  void expectRecord(const std::string& path, const std::string& state, const std::string& cause,
                    int code) {
    auto check = record(path);
    ASSERT_TRUE(check) << path << ": " << metadataByGio(path, iconify::LINK_CHECK_RECORD);
    EXPECT_EQ(check->state, state) << path;
    EXPECT_EQ(check->cause, cause) << path;
    EXPECT_EQ(check->code, code) << path;
    EXPECT_GT(check->checkedAt, 1700000000) << path;
  }

  // Ages the file's icon: its stored file as if written days ago.
  void ageIcon(const std::string& path, int days) {
    gchar* file = g_filename_from_uri(customIconUriByGio(path).c_str(), nullptr, nullptr);
    ASSERT_TRUE(file) << path;
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * days));
    g_free(file);
  }

  std::set<std::string> recovered;
  std::atomic<int> downStatus{503};
  std::atomic<bool> failing{false};
};

// Each cause of a dead link gets its mark and its record; a login, a bot
// wall, a busy server and a live page keep their page icons (or, for the
// login, none), and say so in their records.
TEST_F(DeadLinks, EachCauseIsMarkedAndTheLiveOnesAreNot) {
  TlsCert cert = makeLocalCertificate(dir.path());
  TlsTestServer untrusted(cert.certPath.c_str(), cert.keyPath.c_str());
  untrusted.routes().Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(solidPage("rgb(0,160,0)"), "text/html");
  });
  untrusted.start();
  ResettingServer resetting;
  std::string notFound = link("not-found", server.url("/gone"));
  std::string gone = link("gone", server.url("/removed"));
  std::string noHost = link("no-host", "http://nohost.test/page");
  std::string refused = link("refused", "http://127.0.0.1:" + std::to_string(refusingPort()) + "/");
  std::string reset = link("reset", "http://127.0.0.1:" + std::to_string(resetting.port()) + "/");
  std::string certificate = link("certificate", untrusted.url("/"));
  std::string moved =
      link("moved", "http://old.test:" + std::to_string(server.port()) + "/old/article");
  std::string forbidden = link("forbidden", server.url("/forbidden"));
  std::string busy = link("busy", server.url("/busy"));
  std::string live = link("live", server.url("/live"));
  std::string login = link("login", server.url("/login"));

  ProgramResult run = snapGlyph({dir.path()}, marking());
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  struct Dead {
    std::string path, cause, words;
    int code;
    bool captured;
  };
  for (const Dead& d : {Dead{notFound, "not-found", "not found (404)", 404, true},
                        Dead{gone, "gone", "gone (410)", 410, true},
                        Dead{noHost, "no-such-host", "no such host", 0, false},
                        Dead{refused, "refused", "refused", 0, false},
                        Dead{reset, "reset", "connection reset", 0, false},
                        Dead{certificate, "certificate", "certificate not valid", 0, false},
                        Dead{moved, "moved", "moved", 200, true}}) {
    SCOPED_TRACE(d.path);
    EXPECT_EQ(countOf(run.err, " -> FAIL: dead link: " + d.words + "\n    " + d.path + "\n"), 1)
        << run.err;
    expectMarked(d.path, d.captured ? std::optional(PAGE_GREEN) : std::nullopt);
    expectRecord(d.path, "dead", d.cause, d.code);
  }
  for (const std::string& alive : {forbidden, busy, live}) {
    expectPageIcon(alive);
    expectRecord(alive, "alive", "", alive == live ? 200 : alive == busy ? 429 : 403);
  }
  // A login and a page that did not answer in time: no icon, no mark, and
  // a record that says the check could not tell.
  EXPECT_EQ(customIconUriByGio(login), "");
  expectRecord(login, "unknown", "login", 401);
  std::string slowFolder = dir.path() + "/slow";
  ASSERT_EQ(::mkdir(slowFolder.c_str(), 0700), 0);
  std::string slow = slowFolder + "/slow.webloc";
  writeWebloc(slow, server.url("/slow"));
  ProgramOptions impatient = marking();
  impatient.env["SNAPGLYPH_PAGE_TIMEOUT"] = "2";
  ProgramResult timedOut = snapGlyph({slowFolder}, impatient);
  EXPECT_EQ(countOf(timedOut.err, "(timed out)"), 1) << timedOut.err;
  EXPECT_EQ(countOf(timedOut.err, "dead link"), 0) << timedOut.err;
  EXPECT_EQ(customIconUriByGio(slow), "");
  expectRecord(slow, "unknown", "no-answer", 0);
}

// A site that recovers gets its page icon back from the next run without
// -f (which passes over the live page that has its icon); a server error
// is marked only when the next check meets it again, and a run without
// the setting marks nothing and keeps no record.
TEST_F(DeadLinks, ARecoveredSiteGetsItsPageBackAndAServerErrorCountsTwice) {
  std::string notFound = link("not-found", server.url("/gone"));
  std::string down = link("down", server.url("/down"));
  std::string live = link("live", server.url("/live"));
  ProgramResult first = snapGlyph({dir.path()}, marking());
  EXPECT_EQ(first.exitStatus, 0) << first.err;
  expectMarked(notFound, PAGE_GREEN);
  expectPageIcon(down);
  expectRecord(down, "unknown", "server-error", 503);

  recovered.insert("/gone");
  ProgramResult second = snapGlyph({"-v", dir.path()}, marking());
  EXPECT_EQ(second.exitStatus, 0) << second.err;
  expectPageIcon(notFound);
  expectRecord(notFound, "alive", "", 200);
  expectMarked(down, PAGE_GREEN);
  expectRecord(down, "dead", "server-error", 503);
  EXPECT_EQ(countOf(second.out, "File already has a custom icon: " + live), 1) << second.out;

  downStatus = 200;
  ProgramResult third = snapGlyph({dir.path()}, marking());
  expectPageIcon(down);
  expectRecord(down, "alive", "", 200);

  // Without the setting, a page that answers 404 gets its page icon as any.
  std::string plain = dir.path() + "/plain";
  ASSERT_EQ(::mkdir(plain.c_str(), 0700), 0);
  std::string unmarked = plain + "/gone.webloc";
  writeWebloc(unmarked, server.url("/removed"));
  ProgramResult off = snapGlyph({plain}, marking(false));
  EXPECT_EQ(off.exitStatus, 0) << off.err;
  EXPECT_EQ(off.err, "");
  expectPageIcon(unmarked);
  EXPECT_EQ(metadataByGio(unmarked, iconify::LINK_CHECK_RECORD), "");
}

// SNAPGLYPH_REFRESH_AFTER: a run without -f makes again the page icons it
// set longer ago than the bound and passes over the newer ones; a page that
// fails then keeps the icon it had.
TEST_F(DeadLinks, IconsOlderThanTheRefreshBoundAreMadeAgain) {
  std::string stale = link("stale", server.url("/sometimes"));
  std::string fresh = link("fresh", server.url("/live"));
  ASSERT_EQ(snapGlyph({dir.path()}).exitStatus, 0);
  std::string staleIcon = customIconUriByGio(stale), freshIcon = customIconUriByGio(fresh);
  ASSERT_NE(staleIcon, "");
  ageIcon(stale, 40);
  ageIcon(fresh, 20);
  ProgramOptions refresh = options({{"SNAPGLYPH_REFRESH_AFTER", "30d"}});
  ProgramResult run = snapGlyph({"-v", dir.path()}, refresh);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(countOf(run.out, "made again: " + stale), 1) << run.out;
  EXPECT_EQ(countOf(run.out, "File already has a custom icon: " + fresh), 1) << run.out;
  EXPECT_NE(customIconUriByGio(stale), staleIcon);
  expectPageIcon(stale);
  EXPECT_EQ(customIconUriByGio(fresh), freshIcon);

  staleIcon = customIconUriByGio(stale);
  ageIcon(stale, 40);
  failing = true;
  ProgramResult failed = snapGlyph({dir.path()}, refresh);
  EXPECT_EQ(countOf(failed.err, " -> FAIL: " + stale), 1) << failed.err;
  EXPECT_EQ(customIconUriByGio(stale), staleIcon);
  expectPageIcon(stale);
}

}  // namespace

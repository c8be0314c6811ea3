// Browsers on other machines (SNAPGLYPH_BROWSER_URL): headless Chromium that
// the test starts on 127.0.0.1 with a DevTools port stands in for one,
// reached by its http:// address, its ws:// address or through nginx as a
// TLS proxy that checks a token. A run that uses them starts no browser of
// its own, leaves them as it found them, survives losing one and fails fast,
// naming the address, when none can be had.
#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/browserless.h"
#include "support/iconify_fixture.h"
#include "support/local_nginx.h"
#include "support/remote_browser.h"
#include "support/tls_cert.h"

namespace {

using platform::chromium::Json;

class RemoteBrowsers : public IconifyTest {
 protected:
  // A browser elsewhere, its files in a folder of its own.
  std::unique_ptr<RemoteBrowser> remoteBrowser(const std::string& name) {
    std::string folder = dir / name;
    ::mkdir(folder.c_str(), 0700);
    return std::make_unique<RemoteBrowser>(folder);
  }

  // A folder of count links to green pages of their own.
  std::string links(int count, const std::string& path = "/green") {
    std::string folder = dir / "links";
    ::mkdir(folder.c_str(), 0755);
    for (int i = 0; i < count; ++i)
      writeWebloc(folder + "/" + std::to_string(i) + ".webloc",
                  server.url(path + "?" + std::to_string(i)));
    return folder;
  }

  // Options of a run that uses these browsers. CHROME_PATH names a
  // browser that leaves a mark when started, so a run that starts one of
  // its own is seen.
  ProgramOptions remote(const std::string& addresses,
                        std::map<std::string, std::optional<std::string>> env = {}) {
    std::string marker = dir / "started-a-browser";
    std::string fake = dir / "local-browser.sh";
    std::ofstream(fake) << "#!/bin/sh\ntouch '" << marker << "'\nexit 1\n";
    ::chmod(fake.c_str(), 0755);
    env["CHROME_PATH"] = fake;
    env["SNAPGLYPH_BROWSER_URL"] = addresses;
    return options(env);
  }
  bool localBrowserStarted() { return ::access((dir / "started-a-browser").c_str(), F_OK) == 0; }

  void expectIcons(const std::string& folder, int count) {
    for (int i = 0; i < count; ++i) {
      auto icon = customIconByGio(folder + "/" + std::to_string(i) + ".webloc");
      ASSERT_TRUE(icon) << i;
      expectPageAndFavicon(*icon, PAGE_GREEN, std::nullopt);
    }
  }
};

// The browser's contexts that DevTools clients made (ours would be among them).
std::vector<std::string> contexts(const RemoteBrowser& browser) {
  std::vector<std::string> ids;
  for (const Json& id :
       browser.command("Target.getBrowserContexts").value("browserContextIds", Json::array()))
    ids.push_back(id.get<std::string>());
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

// Both forms of an address reach the browser; the run starts none of its
// own and leaves behind neither a tab nor a browser context, while the
// tab and the context the browser had stay.
TEST_F(RemoteBrowsers, HttpAndWebSocketAddressesGiveIconsAndLeaveTheBrowserAsItWas) {
  serve("/green", solidPage("rgb(0,160,0)"));
  server.start();
  std::string folder = links(3);
  auto browser = remoteBrowser("remote");
  browser->openTab();
  browser->command("Target.createBrowserContext");
  std::vector<std::string> tabsBefore = browser->tabs(), contextsBefore = contexts(*browser);
  ASSERT_EQ(tabsBefore.size(), 1u);
  ASSERT_EQ(contextsBefore.size(), 1u);

  for (const std::string& address : {browser->httpAddress(), browser->webSocketAddress()}) {
    SCOPED_TRACE(address);
    ProgramResult r = snapGlyph({"-v", "-f", folder}, remote(address));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(countOf(r.out, " -> done: "), 3) << r.out;
    expectIcons(folder, 3);
    EXPECT_FALSE(localBrowserStarted());
    EXPECT_EQ(browser->tabs(), tabsBefore);
    EXPECT_EQ(contexts(*browser), contextsBefore);
  }
}

// Pages are spread over two browsers; when one goes while it holds pages,
// those get their try in the other, and every link gets its icon.
TEST_F(RemoteBrowsers, EveryPageGetsItsIconWhenOneOfTwoBrowsersIsLost) {
  serveHeldPage("/held", std::chrono::seconds(60));
  server.start();
  std::string folder = links(6, "/held");
  auto first = remoteBrowser("first"), second = remoteBrowser("second");

  // Two pages load in each browser at a time: once four are asked for,
  // each browser holds two.
  RunningProgram run(snapGlyphCommand({"-v", "-f", folder}),
                     remote(first->httpAddress() + "," + second->webSocketAddress(),
                            {{"SNAPGLYPH_MAX_PAGES", "2"}}));
  ASSERT_TRUE(eventually([&] { return asked >= 4; }, std::chrono::seconds(60))) << run.cutShort();
  second->kill();
  release = true;
  ProgramResult r = run.wait();
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(countOf(r.out, " -> done: "), 6) << r.out << r.err;
  EXPECT_NE(r.out.find("the web browser quit"), std::string::npos) << r.out;
  expectIcons(folder, 6);
  EXPECT_FALSE(localBrowserStarted());
}

// SNAPGLYPH_BROWSER_SESSIONS opens that many sessions at each address,
// each with its share of pages: two of two pages before four are asked for.
TEST_F(RemoteBrowsers, TheSessionsSettingOpensThatManyAtAnAddress) {
  serveHeldPage("/held", std::chrono::seconds(60));
  server.start();
  std::string folder = links(6, "/held");
  auto browser = remoteBrowser("remote");
  RunningProgram run(snapGlyphCommand({"-f", folder}),
                     remote(browser->httpAddress(),
                            {{"SNAPGLYPH_MAX_PAGES", "2"}, {"SNAPGLYPH_BROWSER_SESSIONS", "2"}}));
  EXPECT_TRUE(eventually([&] { return asked >= 4; }, std::chrono::seconds(60))) << asked;
  release = true;
  ProgramResult r = run.wait();
  EXPECT_EQ(r.err, "");
  expectIcons(folder, 6);
}

// The only browser lost mid-run: no page is left without a word. Each link
// that gets no icon gets its FAIL block, naming the address and why.
TEST_F(RemoteBrowsers, LosingTheOnlyBrowserFailsEveryPageLeftNamingIt) {
  serveHeldPage("/held", std::chrono::seconds(60));
  server.start();
  std::string folder = links(6, "/held");
  auto only = remoteBrowser("only");
  RunningProgram run(snapGlyphCommand({"-v", "-f", folder}),
                     remote(only->httpAddress(), {{"SNAPGLYPH_MAX_PAGES", "2"}}));
  ASSERT_TRUE(eventually([&] { return asked >= 2; }, std::chrono::seconds(60))) << run.cutShort();
  only->kill();
  release = true;
  ProgramResult r = run.wait();
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(countOf(r.err, " -> FAIL: "), 6) << r.err;
  for (int i = 0; i < 6; ++i)
    EXPECT_NE(r.err.find(" -> FAIL: " + folder + "/" + std::to_string(i) + ".webloc\n"),
              std::string::npos)
        << i << r.err;
  EXPECT_NE(r.err.find("\"The web browser quit and could not be started again (" +
                       only->httpAddress() + ": its /json/version cannot be read"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(localBrowserStarted());
}

// An endpoint that cannot be had ends the run with every page failed and
// the address named: one that refuses, one that is always full (429, asked
// again after 1, 2 and 4 s), one whose upgrade never answers (within the
// queue bound, SNAPGLYPH_BROWSER_QUEUE_SECONDS).
TEST_F(RemoteBrowsers, AnAddressThatCannotBeHadFailsEveryPageNamingIt) {
  serve("/green", solidPage("rgb(0,160,0)"));
  // A farm that is always full.
  TestServer full;
  std::atomic<int> busyAnswers{0};
  full.routes().Get("/json/version", [&](const httplib::Request&, httplib::Response& res) {
    ++busyAnswers;
    res.status = 429;
  });
  full.start();
  server.routes().Get("/silent/devtools/browser/x",
                      [&](const httplib::Request&, httplib::Response&) {
                        eventually([&] { return release.load(); }, std::chrono::seconds(60));
                      });
  server.start();
  std::string folder = links(2);
  struct Case {
    std::string address, reason;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(refusingPort()), "its /json/version cannot be read"},
      {"http://127.0.0.1:" + std::to_string(full.port()), "it is busy (HTTP 429, 4 times)"},
      // The upgrade may wait in a service's queue: its bound is a setting.
      {"ws://127.0.0.1:" + std::to_string(server.port()) + "/silent/devtools/browser/x",
       "its WebSocket did not answer within 3 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ProgramResult r =
        snapGlyph({folder}, remote(c.address, {{"SNAPGLYPH_BROWSER_QUEUE_SECONDS", "3"}}));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.err.find("Error: cannot start the web browser (" + c.address + ": " + c.reason),
              std::string::npos)
        << r.err;
    EXPECT_EQ(countOf(r.err, " -> FAIL: "), 2) << r.err;
    EXPECT_FALSE(localBrowserStarted());
  }
  EXPECT_EQ(busyAnswers, 4);
}

// nginx in front of the browser: TLS with a certificate of a test
// authority (SSL_CERT_FILE) and a token in the query string. The token
// travels to the proxy but is never shown; a wrong token is refused there.
TEST_F(RemoteBrowsers, ASecureProxyWithATokenIsReachedAndTheTokenStaysHidden) {
  // A page far larger than libsoup's own message limit (128 KiB) once
  // captured: coloured noise does not compress.
  serve("/green",
        page("<canvas id=c width=1600 height=1200></canvas><script>"
             "const c=document.getElementById('c').getContext('2d');"
             "const d=c.createImageData(1600,1200);"
             "for(let i=0;i<d.data.length;i+=4){d.data[i]=Math.random()*40;"
             "d.data[i+1]=140+Math.random()*40;d.data[i+2]=Math.random()*40;d.data[i+3]=255}"
             "c.putImageData(d,0,0)</script>"));
  server.start();
  std::string folder = links(2);
  auto browser = remoteBrowser("remote");
  TlsCert cert = makeLocalCertificate(dir.path());
  int port = refusingPort();
  std::string token = "k3y-of-the-farm";
  LocalNginx nginx(dir / "nginx",
                   "  server {\n    listen 127.0.0.1:" + std::to_string(port) +
                       " ssl;\n    ssl_certificate " + cert.certPath +
                       ";\n    ssl_certificate_key " + cert.keyPath +
                       ";\n    location / {\n      if ($arg_token != \"" + token +
                       "\") { return 403; }\n      proxy_pass http://127.0.0.1:" +
                       std::to_string(browser->port()) +
                       "$uri;\n      proxy_http_version 1.1;\n"
                       "      proxy_set_header Upgrade $http_upgrade;\n"
                       "      proxy_set_header Connection \"upgrade\";\n"
                       "      proxy_set_header Host 127.0.0.1;\n    }\n  }\n",
                   port);
  std::string proxy = "127.0.0.1:" + std::to_string(port);
  struct Case {
    std::string address, shown;
  } cases[] = {
      {"https://" + proxy + "/?token=" + token, "https://" + proxy + "/?token=***"},
      {"wss://" + proxy + browser->webSocketPath() + "?token=" + token,
       "wss://" + proxy + browser->webSocketPath() + "?token=***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ProgramResult r =
        snapGlyph({"-v", "-f", folder}, remote(c.address, {{"SSL_CERT_FILE", cert.certPath}}));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(countOf(r.out, " -> done: "), 2) << r.out;
    for (int i = 0; i < 2; ++i) {
      auto icon = customIconByGio(folder + "/" + std::to_string(i) + ".webloc");
      ASSERT_TRUE(icon);
      EXPECT_TRUE(colourNear(icon->pixelAt(200, 200), {20, 160, 20, 255}, 40));
    }

    ProgramResult refused = snapGlyph({"-f", folder}, remote(replaceAll(c.address, token, "guess"),
                                                             {{"SSL_CERT_FILE", cert.certPath}}));
    EXPECT_NE(refused.err.find("Error: cannot start the web browser (" + c.shown),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("403"), std::string::npos) << refused.err;
    for (const std::string& text : {r.out, r.err, refused.out, refused.err}) {
      EXPECT_EQ(text.find(token), std::string::npos) << text;
      EXPECT_EQ(text.find("guess"), std::string::npos) << text;
    }
  }
}

// What a discovery answer may not do: send the address's token to another
// server (127.0.0.2 here), or hold the run with an answer without end.
TEST_F(RemoteBrowsers, ADiscoveryAnswerCannotTakeTheTokenElsewhereNorGrowWithoutEnd) {
  serve("/green", solidPage("rgb(0,160,0)"));
  server.start();
  std::string folder = links(1);
  httplib::Server elsewhere;  // on 127.0.0.2: what reaches it is recorded
  std::vector<std::string> reached;
  std::mutex reachedLock;
  int elsewherePort = elsewhere.bind_to_any_port("127.0.0.2");
  ASSERT_GT(elsewherePort, 0);
  elsewhere.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response&) {
    std::lock_guard<std::mutex> lock(reachedLock);
    reached.push_back(req.target);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  std::thread elsewhereThread([&] { elsewhere.listen_after_bind(); });
  TestServer discovery;
  discovery.routes().Get("/json/version", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"webSocketDebuggerUrl\":\"ws://127.0.0.2:" + std::to_string(elsewherePort) +
                        "/devtools/browser/x\"}",
                    "application/json");
  });
  discovery.start();
  TestServer endlessDiscovery;  // an answer that never ends
  endlessDiscovery.routes().Get(
      "/json/version", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
          std::string piece(64 * 1024, ' ');
          return sink.write(piece.data(), piece.size());
        });
      });
  endlessDiscovery.start();

  std::string tokened = "http://127.0.0.1:" + std::to_string(discovery.port()) + "/?token=s3cret";
  ProgramResult r = snapGlyph({folder}, remote(tokened));
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_NE(r.err.find("its /json/version names another server (127.0.0.2:" +
                       std::to_string(elsewherePort) + ")"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(countOf(r.err, " -> FAIL: "), 1) << r.err;
  EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
  {
    std::lock_guard<std::mutex> lock(reachedLock);
    EXPECT_TRUE(reached.empty()) << reached.front();
  }

  ProgramResult endless =
      snapGlyph({folder}, remote("http://127.0.0.1:" + std::to_string(endlessDiscovery.port())));
  EXPECT_FALSE(endless.timedOut);
  EXPECT_NE(endless.err.find("its /json/version is larger than 256 KiB"), std::string::npos)
      << endless.err;
  EXPECT_EQ(countOf(endless.err, " -> FAIL: "), 1) << endless.err;
  elsewhere.stop();
  elsewhereThread.join();
}

namespace {

// A DevTools endpoint at ws://127.0.0.1:port/ that takes the upgrade and then
// sends events without end, as fast as the connection takes them, and never
// answers a command. Each connection is flooded until it closes, for at most
// two minutes.
class FloodingEndpoint {
 public:
  FloodingEndpoint() {
    listener_ = listenOnLoopback(4, &port_);
    if (listener_ < 0) throw std::runtime_error("the flooding endpoint cannot listen");
    thread_ = std::thread([this] { serve(); });
  }
  ~FloodingEndpoint() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  std::string address() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }
  long framesSent() const { return frames_; }

 private:
  void serve() {
    auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 100) <= 0) continue;
      int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      flood(connection, end);
      ::close(connection);
    }
  }
  void flood(int connection, std::chrono::steady_clock::time_point end) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, size_t(n));
    }
    std::string key;
    for (const char* name : {"Sec-WebSocket-Key: ", "sec-websocket-key: "})
      if (size_t at = request.find(name); at != std::string::npos)
        key = request.substr(at + 19, request.find("\r\n", at) - at - 19);
    std::string accepted = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    guint8 digest[20];
    gsize length = sizeof digest;
    GChecksum* sha1 = g_checksum_new(G_CHECKSUM_SHA1);
    g_checksum_update(sha1, reinterpret_cast<const guchar*>(accepted.data()), accepted.size());
    g_checksum_get_digest(sha1, digest, &length);
    g_checksum_free(sha1);
    gchar* encoded = g_base64_encode(digest, length);
    std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        std::string(encoded) + "\r\n\r\n";
    g_free(encoded);
    if (::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) return;
    std::string event = R"({"method":"Target.targetInfoChanged","params":{"targetInfo":{}}})";
    std::string frame = std::string{char(0x81), char(event.size())} + event;
    std::string batch;
    for (int i = 0; i < 256; ++i) batch += frame;
    while (!stop_ && std::chrono::steady_clock::now() < end) {
      if (::send(connection, batch.data(), batch.size(), MSG_NOSIGNAL) < 0) return;
      frames_ += 256;
    }
  }

  int listener_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long> frames_{0};
  std::thread thread_;
};

}  // namespace

// An endpoint that floods events and never answers cannot hold the run: its
// connection is given up once it sends faster than the run takes it, and
// the pages fail naming it (also in the sanitizer build, where taking each
// message is slow).
TEST_F(RemoteBrowsers, AnEndpointThatFloodsEventsCannotHoldTheRun) {
  serve("/green", solidPage("rgb(0,160,0)"));
  server.start();
  std::string folder = links(2);
  FloodingEndpoint endpoint;
  ProgramResult r = snapGlyph({folder}, remote(endpoint.address()));
  EXPECT_FALSE(r.timedOut) << endpoint.framesSent() << " frames sent";
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(countOf(r.err, " -> FAIL: "), 2) << r.err;
  EXPECT_NE(r.err.find(endpoint.address()), std::string::npos) << r.err;
}

// A page time a service's shutdown cannot use up (it closes its browsers
// while the test holds their pages; under load that took more than 30 s).
const std::pair<const std::string, std::optional<std::string>> LONG_PAGE_TIME{
    "SNAPGLYPH_PAGE_TIMEOUT", "100"};

// Against browserless, the browser service people run (a token, a number of
// sessions at once, a time limit per session). Skipped where it could not be
// installed.
class BrowserService : public RemoteBrowsers {
 protected:
  // A service starts a whole browser for each session, in node: on a machine
  // busy with the rest of the suite the first pages can take long to be
  // asked for. The runs waited for have time beyond this.
  static constexpr std::chrono::seconds SESSIONS_START{150};
  void SetUp() override {
    if (std::string why = Browserless::whyNotAvailable(); !why.empty()) GTEST_SKIP() << why;
    RemoteBrowsers::SetUp();
  }
  // Its sessions are not cut after a time (browserless: 30 s) unless the
  // test sets TIMEOUT: a slow machine must not meet a cut a test is not about.
  std::unique_ptr<Browserless> service(const std::string& name,
                                       std::map<std::string, std::string> settings) {
    std::string folder = dir / name;
    ::mkdir(folder.c_str(), 0700);
    settings.emplace("TIMEOUT", "3600000");
    return std::make_unique<Browserless>(folder, settings);
  }
  // What the run shows of an address: the token masked.
  static std::string shown(const Browserless& service) {
    return "http://127.0.0.1:" + std::to_string(service.port()) + "?token=***";
  }
};

// A service ends every session after TIMEOUT; a long run goes through many
// of them. The page a session was loading when it was cut is loaded again
// in the next, and the run goes on to the end: every icon is set.
TEST_F(BrowserService, SessionsTheServiceEndsAfterTheirTimeDoNotEndTheRun) {
  // Each page takes a second: 48 at 4 at a time take 12 s or more, so
  // sessions of 5 s are cut twice at least, however fast the machine.
  server.routes().Get("/second", [&](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    res.set_content(solidPage("rgb(0,160,0)"), "text/html");
  });
  server.start();
  std::string folder = links(48, "/second");
  auto farm = service("farm", {{"CONCURRENT", "2"}, {"TIMEOUT", "5000"}});
  ProgramOptions o = remote(farm->address(), {{"SNAPGLYPH_MAX_PAGES", "4"}});
  o.timeoutSeconds = 280;
  ProgramResult r = snapGlyph({"-v", "-f", folder}, o);
  EXPECT_GE(countOf(r.out, "Web engine: the web browser quit ("), 2) << r.out;
  EXPECT_EQ(countOf(r.err, " -> FAIL: "), 0) << r.err;
  EXPECT_EQ(countOf(r.out, " -> done: "), 48) << r.out << r.err;
  expectIcons(folder, 48);
}

// The only service stopped mid-run (as its operator would): each page
// without an icon fails, naming the address.
TEST_F(BrowserService, StoppingTheOnlyServiceFailsEveryPageLeftNamingIt) {
  serveHeldPage("/held", std::chrono::seconds(60));
  server.start();
  std::string folder = links(6, "/held");
  auto farm = service("farm", {{"CONCURRENT", "2"}});
  ProgramOptions o = remote(farm->address(), {{"SNAPGLYPH_MAX_PAGES", "2"}, LONG_PAGE_TIME});
  o.timeoutSeconds = 280;  // beyond the service's shutdown and the pages' time
  RunningProgram run(snapGlyphCommand({"-f", folder}), o);
  ASSERT_TRUE(eventually([&] { return asked >= 2; }, SESSIONS_START)) << run.cutShort();
  farm->stop();
  release = true;
  ProgramResult r = run.wait();
  EXPECT_FALSE(r.timedOut);
  // Each says why, naming the service: it could not be had again, or (a
  // page that was open in two of its sessions) it quit twice.
  EXPECT_EQ(countOf(r.err, " -> FAIL: "), 6) << r.err;
  EXPECT_EQ(countOf(r.err, "    Error Domain=net Code="), 6) << r.err;
  EXPECT_EQ(countOf(r.err, "again (" + shown(*farm)) + countOf(r.err, "open (" + shown(*farm)), 6)
      << r.err;
  EXPECT_EQ(r.err.find(Browserless::TOKEN), std::string::npos) << r.err;
}

// Two services, one stopped mid-run: its pages are loaded in the other.
TEST_F(BrowserService, PagesOfAServiceThatStopsAreLoadedInTheOther) {
  serveHeldPage("/held", std::chrono::seconds(60));
  server.start();
  std::string folder = links(8, "/held");
  auto first = service("first", {{"CONCURRENT", "2"}}),
       second = service("second", {{"CONCURRENT", "2"}});
  ProgramOptions o = remote(first->address() + "," + second->address(),
                            {{"SNAPGLYPH_MAX_PAGES", "2"}, LONG_PAGE_TIME});
  o.timeoutSeconds = 280;  // beyond the service's shutdown and the pages' time
  RunningProgram run(snapGlyphCommand({"-v", "-f", folder}), o);
  ASSERT_TRUE(eventually([&] { return asked >= 4; }, SESSIONS_START)) << run.cutShort();
  second->stop();
  release = true;
  ProgramResult r = run.wait();
  EXPECT_EQ(countOf(r.err, " -> FAIL: "), 0) << r.err;
  EXPECT_EQ(countOf(r.out, " -> done: "), 8) << r.out << r.err;
  expectIcons(folder, 8);
}

// A service whose one session is taken keeps the next run's connection in
// its queue; once the first run's session ends, the queued one is answered
// and its pages load, however long it waited (here more than the 10 s the
// name and /json/version are given).
TEST_F(BrowserService, AConnectionWaitsInTheServicesQueue) {
  serveHeldPage("/held", std::chrono::seconds(120));
  serve("/green", solidPage("rgb(0,160,0)"));
  server.start();
  std::string held = dir / "held", waiting = dir / "links";
  ::mkdir(held.c_str(), 0755);
  writeWebloc(held + "/0.webloc", server.url("/held"));
  std::string folder = links(2, "/green");
  auto farm = service("farm", {{"CONCURRENT", "1"}, {"QUEUED", "4"}});
  ProgramOptions holding = remote(farm->address());
  holding.timeoutSeconds = 280;
  RunningProgram first(snapGlyphCommand({"-f", held}), holding);
  ASSERT_TRUE(eventually([&] { return asked >= 1; }, SESSIONS_START)) << first.cutShort();
  // The queue may keep it until the service has closed the first run's
  // browser, which a loaded service takes its time over: the run's queue
  // bound and the test's are well beyond that.
  ProgramOptions queued = remote(farm->address(), {{"SNAPGLYPH_BROWSER_QUEUE_SECONDS", "240"}});
  queued.timeoutSeconds = 280;
  RunningProgram second(snapGlyphCommand({"-v", "-f", folder}), queued);
  // The second run has waited in the queue past the old bound.
  std::this_thread::sleep_for(std::chrono::seconds(12));
  release = true;
  ProgramResult firstRun = first.wait(), secondRun = second.wait();
  EXPECT_EQ(firstRun.exitStatus, 0) << firstRun.err;
  EXPECT_EQ(countOf(secondRun.err, " -> FAIL: "), 0) << secondRun.err;
  EXPECT_EQ(countOf(secondRun.out, " -> done: "), 2) << secondRun.out << secondRun.err;
  expectIcons(folder, 2);
}

// A service gives each session a browser of its own: while pages wait, a
// run opens more sessions there until the service refuses one (429 past
// CONCURRENT with no queue), each with its share of pages. Three sessions
// of two pages are needed before six pages are asked for at once.
TEST_F(BrowserService, ARunOpensAsManySessionsAsTheServiceTakes) {
  serveHeldPage("/held", std::chrono::seconds(120));
  server.start();
  std::string folder = links(12, "/held");
  auto farm = service("farm", {{"CONCURRENT", "3"}, {"QUEUED", "0"}});
  ProgramOptions o = remote(farm->address(), {{"SNAPGLYPH_MAX_PAGES", "2"}});
  o.timeoutSeconds = 280;
  RunningProgram run(snapGlyphCommand({"-v", "-f", folder}), o);
  EXPECT_TRUE(eventually([&] { return asked >= 6; }, SESSIONS_START)) << asked;
  release = true;
  ProgramResult r = run.wait();
  EXPECT_EQ(countOf(r.err, " -> FAIL: "), 0) << r.err;
  EXPECT_EQ(countOf(r.out, " -> done: "), 12) << r.out << r.err;
  EXPECT_NE(r.out.find("Web engine: the browser service takes no further session (" + shown(*farm) +
                       ": it is busy (HTTP 429))"),
            std::string::npos)
      << r.out;
  expectIcons(folder, 12);
}

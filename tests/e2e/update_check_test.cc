// snapGlyph -u against an HTTPS update site on 127.0.0.1 with a certificate
// made for this run and trusted only through CURL_CA_BUNDLE.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <thread>

#include "support/eventually.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/tls_cert.h"

namespace {

using namespace std::chrono_literals;

// Name of the response header that carries the latest version. The tests send it as written here,
// in upper case and in lower case, since HTTP header names do not depend on case.
const std::string VERSION_HEADER = "Durazizareroziruzazizuvuzidadu";

class UpdateCheck : public ::testing::Test {
 protected:
  // The server is not started here: a test that needs it registers its route first and then starts
  // it.
  void SetUp() override { adoptOrphans(); }

  // Serves the version check with the given status and header (none when empty).
  void serveVersion(int status, const std::string& headerName, const std::string& version) {
    // The strings and the status are captured by value because the handler runs after this method
    // has returned; only the counter is reached through the fixture.
    server.routes().Get("/snapGlyph/", [this, status, headerName, version](
                                           const httplib::Request& req, httplib::Response& res) {
      // Counted before the query is looked at, so a request with a wrong query counts as well.
      checks++;
      // A check without versioncheck=y is answered 404, which turns up as a status error in the
      // output the tests compare.
      if (req.get_param_value("versioncheck") != "y") {
        res.status = 404;
        return;
      }
      res.status = status;
      if (!headerName.empty()) res.set_header(headerName, version);
      res.set_content("ignored body", "text/plain");
    });
    server.start();
  }

  // The input is what the program reads as answers. The data and config folders lie in the
  // temporary folder, so the user's own link handlers stay out of the run.
  ProgramResult update(const std::string& input,
                       std::map<std::string, std::optional<std::string>> env = {}) {
    ProgramOptions options;
    options.input = input;
    options.env = {
        {"SNAPGLYPH_UPDATE_SITE_URL", "https://127.0.0.1:" + std::to_string(server.port())},
        {"CURL_CA_BUNDLE", cert.certPath},
        {"XDG_DATA_HOME", dir / "data"},
        {"XDG_CONFIG_HOME", dir / "config"}};
    // The caller's entries come last and replace defaults of the same name. An entry may hold
    // std::nullopt instead of a value, which is how a test takes CURL_CA_BUNDLE away.
    for (auto& [k, v] : env) options.env[k] = v;
    options.timeoutSeconds = 60;
    return runSnapGlyph({"-u"}, options);
  }

  // Expected output up to the first prompt. It fits only tests that announce 0.9.10, and is built
  // on each call because the port is part of the address.
  std::string menu() const {
    std::string base = "https://127.0.0.1:" + std::to_string(server.port());
    return "Checking for updates... ...update found! (latest: 0.9.10  current: 0.9.9)\n\n"
           "Navigate to the following URL to see the release notes and download the latest "
           "version:\n\n" +
           base +
           "/snapGlyph/?currentversion=0.9.9\n\n"
           "What would you like to do?\n"
           "  w = open the release info website in my browser\n"
           "  q = quit\n"
           "  a = show a list of what's changed since the current\n"
           "      version and then choose whether to automatically\n"
           "      download and install the latest version\n";
  }

  // The order of these members matters: the certificate is made in the folder and the server is
  // given the certificate's paths, so each must be constructed after the one it uses.
  TempDir dir;
  TlsCert cert = makeLocalCertificate(dir.path());
  TlsTestServer server{cert.certPath.c_str(), cert.keyPath.c_str()};
  // Atomic because the server's handler increments it while the test's thread reads it.
  std::atomic<int> checks{0};
};

}  // namespace

TEST_F(UpdateCheck, SameOrOlderVersionIsUpToDate) {
  serveVersion(200, VERSION_HEADER, "0.9.9");
  ProgramResult same = update("");
  EXPECT_EQ(same.exitStatus, 0);
  EXPECT_EQ(same.out,
            "Checking for updates... ...you're up to date! (current & latest: 0.9.9)\n\n");
  EXPECT_EQ(same.err, "");
  EXPECT_EQ(checks, 1);
}

TEST_F(UpdateCheck, OlderVersionWithUpperCaseHeaderName) {
  std::string upper = VERSION_HEADER;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  // The site announces 0.9.1, yet the message names 0.9.9 as the latest: an older announcement is
  // reported like an equal one.
  serveVersion(200, upper, "0.9.1");
  EXPECT_EQ(update("").out,
            "Checking for updates... ...you're up to date! (current & latest: 0.9.9)\n\n");
}

TEST_F(UpdateCheck, NewerVersionShowsTheMenuAndReadsSelections) {
  std::string lower = VERSION_HEADER;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  // Parts compare as numbers: 10 is above 9, while a text comparison would put 0.9.10 before
  // 0.9.9.
  serveVersion(200, lower, "0.9.10");
  struct Case {
    std::string input;
    // One prompt to begin with and one more for each refused answer. With "x\n\n   \nq\n", x is
    // refused and prompts again, the blank lines add nothing and q quits: 2. "x q" gives 2 as
    // well, because words are taken one by one. End of input quits.
    int prompts;
  };
  const Case cases[] = {
      {"q\n", 1}, {"quit\n", 1}, {"x\n\n   \nq\n", 2}, {"x q\n", 2},
      {"", 1},    {"x", 2},      {"\t w?", 1},  // "w" opens the page: see the next test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // The folder does not exist, so no system-wide handler is found and the "w" case cannot open a
    // real browser.
    ProgramResult r = update(c.input, {{"XDG_DATA_DIRS", dir / "nothing"}});
    EXPECT_EQ(r.exitStatus, 0);
    std::string prompts;
    for (int i = 0; i < c.prompts; ++i) prompts += "[selection]: ";
    EXPECT_EQ(r.out, menu() + prompts);
  }
}

TEST_F(UpdateCheck, WOpensTheReleaseInfoPageWithTheDesktopsHandler) {
  serveVersion(200, VERSION_HEADER, "0.9.10");
  // A throwaway handler for https links that records what it was given.
  ::mkdir((dir / "data").c_str(), 0700);
  ::mkdir((dir / "data/applications").c_str(), 0700);
  ::mkdir((dir / "config").c_str(), 0700);
  // The address goes to a temporary name first and is then renamed, so the polling below cannot
  // see "opened" half written.
  writeTextFile(dir / "record-url", "#!/bin/sh\necho \"$1\" > \"" + dir / "opened.tmp" +
                                        "\"\nmv \"" + dir / "opened.tmp" + "\" \"" +
                                        dir / "opened" + "\"\n");
  ::chmod((dir / "record-url").c_str(), 0755);
  writeTextFile(dir / "data/applications/record-url.desktop",
                "[Desktop Entry]\nType=Application\nName=Record URL\nExec=" + dir / "record-url" +
                    " %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n");
  writeTextFile(dir / "config/mimeapps.list",
                "[Default Applications]\nx-scheme-handler/https=record-url.desktop\n");

  // "Wow" counts as w: the first letter decides, in either case.
  ProgramResult r = update("Wow\n", {{"XDG_DATA_DIRS", dir / "nothing"}});
  EXPECT_EQ(r.out, menu() + "[selection]: ");
  // The handler is a process of its own and may finish after snapGlyph has ended, hence the wait.
  eventually([&] { return !readTextFile(dir / "opened").empty(); }, std::chrono::seconds(5));
  EXPECT_EQ(readTextFile(dir / "opened"), "https://127.0.0.1:" + std::to_string(server.port()) +
                                              "/snapGlyph/?currentversion=0.9.9\n");
}

TEST_F(UpdateCheck, FailedChecksReportTheReasonOnOneLine) {
  server.routes().Get("/snapGlyph/", [](const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    res.set_content("no header", "text/plain");
  });
  server.start();
  ProgramResult missingHeader = update("");
  // Standard output stops without a newline and the reason on standard error begins with "...", so
  // a terminal shows both as one line.
  EXPECT_EQ(missingHeader.out, "Checking for updates... ");
  EXPECT_EQ(missingHeader.err, "...Error reading latest version number from HTTP header field.");
}

TEST_F(UpdateCheck, StatusErrorsWinOverTheHeader) {
  // The header announces a newer version, so the menu would appear if the status were not looked
  // at first.
  serveVersion(404, VERSION_HEADER, "0.9.10");
  ProgramResult r = update("");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "Checking for updates... ");
  EXPECT_EQ(r.err, "...HTTP connection failed. Status code 404: \"Not Found\"");
}

TEST_F(UpdateCheck, UnreachableAndUntrustedServers) {
  int refused = refusingPort();
  ProgramResult unreachable =
      update("", {{"SNAPGLYPH_UPDATE_SITE_URL", "https://127.0.0.1:" + std::to_string(refused)}});
  EXPECT_EQ(unreachable.exitStatus, 0);
  EXPECT_EQ(unreachable.out, "Checking for updates... ");
  // Only the beginning and the port are compared, which leaves the wording of the connection error
  // open.
  EXPECT_EQ(unreachable.err.rfind("...", 0), 0u);
  EXPECT_NE(unreachable.err.find(std::to_string(refused)), std::string::npos) << unreachable.err;
  EXPECT_EQ(unreachable.err.back() == '\n', false);

  // The first run went to another port, so the count still stands at 0 when this server starts.
  serveVersion(200, VERSION_HEADER, "0.9.10");
  ProgramResult untrusted = update("", {{"CURL_CA_BUNDLE", std::nullopt}});
  EXPECT_EQ(untrusted.out, "Checking for updates... ");
  EXPECT_NE(untrusted.err.find("certificate"), std::string::npos) << untrusted.err;
  EXPECT_EQ(checks, 0);  // the request never got past the TLS handshake
}

// The version the site announces builds addresses and is printed: only
// dotted numbers, blanks around them aside, are taken.
TEST_F(UpdateCheck, OnlyDottedNumbersAreTakenAsTheLatestVersion) {
  // The handler holds a reference to this, so one route serves every case. It changes only between
  // runs, when no request is under way.
  std::string announced;
  server.routes().Get("/snapGlyph/", [&announced](const httplib::Request&, httplib::Response& res) {
    res.set_header(VERSION_HEADER, announced);
  });
  server.start();
  const std::string unreadable = "...Error reading latest version number from HTTP header field.";
  for (const std::string& version :
       {std::string("1/../0.9.8/snapGlyph-v0.9.8"), std::string("0.9.10-beta"),
        std::string("0.9.10\x1B]0;PWNED\x07\x1B[2J"), std::string("1e9"), std::string("0..9"),
        std::string(".1"), std::string("1.")}) {
    SCOPED_TRACE(version);
    announced = version;
    // These answers would choose the install path if a menu came up. The output without any prompt
    // shows that the version is refused before input matters.
    ProgramResult r = update("a\ny\n");
    EXPECT_EQ(r.out, "Checking for updates... ");
    EXPECT_EQ(r.err, unreadable);
  }
  // Dotted numbers past the bounds: said what they are.
  for (const auto& [version, why] :
       {std::pair{std::string("1234567890.0"),
                  std::string("one of its numbers has more than 9 digits")},
        std::pair{std::string(70, '1').replace(1, 1, "."),
                  std::string("it is longer than 64 characters")}}) {
    // 1234567890 has 10 digits, one too many. The second version is "1." and 68 ones, 70
    // characters in all; it breaks both bounds, and the length is the one reported.
    SCOPED_TRACE(version);
    announced = version;
    ProgramResult r = update("a\ny\n");
    EXPECT_EQ(r.out, "Checking for updates... ");
    EXPECT_EQ(r.err,
              "...The update site announces a version this tool does not take: " + why + ".");
  }
  // The two blanks at the end are dropped: the menu and its address show plain 0.9.10.
  announced = "0.9.10  ";
  EXPECT_EQ(update("q\n").out, menu() + "[selection]: ");
}

TEST_F(UpdateCheck, ASiteSettingWithoutAHostEndsTheCheck) {
  // No host at all, an empty host before a path, and a host under the wrong scheme. The server is
  // never started, as the setting is refused before any connection.
  for (const char* setting : {"https://", "https:///snapGlyph", "http://updates.test"}) {
    SCOPED_TRACE(setting);
    ProgramResult r = update("", {{"SNAPGLYPH_UPDATE_SITE_URL", setting}});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "Checking for updates... ");
    EXPECT_EQ(r.err,
              "...The update site setting SNAPGLYPH_UPDATE_SITE_URL is not an https:// address "
              "with a host.");
  }
}

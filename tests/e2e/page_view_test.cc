// Pages as people see them: asked for by a browser that does not call
// itself headless, in the user's languages and colour scheme.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "support/iconify_fixture.h"

namespace {

class PageView : public IconifyTest {
 protected:
  // What the server heard from the page's request and from its script.
  struct Heard {
    std::string userAgent, acceptLanguage, report;
  };
  Heard heard() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
  }
  // A page that is green in a light colour scheme and blue in a dark one,
  // and tells its server what its script sees.
  void serveReporter() {
    server.routes().Get("/reader", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        seen.userAgent = req.get_header_value("User-Agent");
        seen.acceptLanguage = req.get_header_value("Accept-Language");
      }
      res.set_content(
          page("<div id=\"done\" style=\"display:none\"></div>",
               "<style>body{background:rgb(0,160,0)}"
               "@media (prefers-color-scheme: dark){body{background:rgb(0,0,255)}}</style>"
               "<script>fetch('/report?' + new URLSearchParams({agent: navigator.userAgent,"
               " webdriver: navigator.webdriver, language: navigator.language,"
               " languages: navigator.languages.join(','),"
               " dark: matchMedia('(prefers-color-scheme: dark)').matches,"
               " locale: Intl.DateTimeFormat().resolvedOptions().locale}))"
               ".then(() => document.body.appendChild(document.createElement('img')));"
               "</script>"),
          "text/html");
    });
    server.routes().Get("/report", [this](const httplib::Request& req, httplib::Response& res) {
      std::string report;
      for (const char* key : {"agent", "webdriver", "language", "languages", "dark", "locale"})
        report += std::string(key) + "=" + req.get_param_value(key) + "\n";
      {
        std::lock_guard<std::mutex> lock(mutex);
        seen.report = report;
      }
      res.set_content("", "text/plain");
    });
  }
  // Runs on one link to the reporter with the environment given.
  std::optional<platform::Image> runWith(std::map<std::string, std::optional<std::string>> env) {
    std::string file = dir / "reader.webloc";
    writeWebloc(file, server.url("/reader"));
    ProgramResult r = snapGlyph({"-f", "-ni", file}, options(std::move(env)));
    EXPECT_EQ(r.err, "");
    return customIconByGio(file);
  }

  std::mutex mutex;
  Heard seen;
};

}  // namespace

TEST_F(PageView, TheBrowserIsOneWithAWindowInTheUsersLanguageAndColourScheme) {
  serveReporter();
  server.start();
  auto light = runWith({{"LANG", "de_DE.UTF-8"},
                        {"LANGUAGE", std::nullopt},
                        {"LC_ALL", std::nullopt},
                        {"LC_MESSAGES", std::nullopt},
                        {"SNAPGLYPH_COLOR_SCHEME", "light"}});
  Heard first = heard();
  EXPECT_NE(first.userAgent.find("Chrome/"), std::string::npos) << first.userAgent;
  EXPECT_EQ(first.userAgent.find("Headless"), std::string::npos) << first.userAgent;
  EXPECT_EQ(first.acceptLanguage, "de-DE,de;q=0.9,en;q=0.8");
  EXPECT_NE(first.report.find("agent=" + first.userAgent + "\n"), std::string::npos)
      << first.report;
  EXPECT_NE(first.report.find("webdriver=false\n"), std::string::npos) << first.report;
  EXPECT_NE(first.report.find("language=de-DE\nlanguages=de-DE,de,en\n"), std::string::npos)
      << first.report;
  EXPECT_NE(first.report.find("dark=false\nlocale=de-DE\n"), std::string::npos) << first.report;
  ASSERT_TRUE(light);
  EXPECT_TRUE(colourNear(light->pixelAt(200, 200), PAGE_GREEN));

  auto dark = runWith({{"LANG", "C.UTF-8"}, {"SNAPGLYPH_COLOR_SCHEME", "dark"}});
  Heard second = heard();
  EXPECT_EQ(second.acceptLanguage, "en-US,en;q=0.9");
  EXPECT_NE(second.report.find("dark=true\n"), std::string::npos) << second.report;
  ASSERT_TRUE(dark);
  EXPECT_TRUE(colourNear(dark->pixelAt(200, 200), ICON_BLUE));
}

// Without a setting of its own, the colour scheme is the desktop's (GNOME's,
// here from a settings file of the test's own).
TEST_F(PageView, TheColourSchemeFollowsTheDesktop) {
  serveReporter();
  server.start();
  std::string config = dir / "config";
  std::filesystem::create_directories(config + "/glib-2.0/settings");
  std::ofstream(config + "/glib-2.0/settings/keyfile")
      << "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n";
  auto icon = runWith({{"GSETTINGS_BACKEND", "keyfile"},
                       {"XDG_CONFIG_HOME", config},
                       {"SNAPGLYPH_COLOR_SCHEME", std::nullopt}});
  ASSERT_TRUE(icon);
  EXPECT_TRUE(colourNear(icon->pixelAt(200, 200), ICON_BLUE));
  EXPECT_NE(heard().report.find("dark=true\n"), std::string::npos) << heard().report;
}

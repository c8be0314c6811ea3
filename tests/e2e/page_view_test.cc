// Pages as people see them: asked for by a browser that does not call
// itself headless, in the user's languages and colour scheme.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "support/iconify_fixture.h"
#include "support/remote_browser.h"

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

// A browser elsewhere, started without the run's flags, shows its pages
// the same reader: not headless, not automated.
TEST_F(PageView, ABrowserElsewhereShowsThePageTheSameReader) {
  serveReporter();
  server.start();
  std::string folder = dir / "remote";
  ::mkdir(folder.c_str(), 0700);
  RemoteBrowser remote(folder);
  ASSERT_TRUE(runWith({{"SNAPGLYPH_BROWSER_URL", remote.httpAddress()}, {"LANG", "C.UTF-8"}}));
  Heard seen = heard();
  EXPECT_EQ(seen.userAgent.find("Headless"), std::string::npos) << seen.userAgent;
  EXPECT_NE(seen.report.find("agent=" + seen.userAgent + "\n"), std::string::npos) << seen.report;
  EXPECT_NE(seen.report.find("webdriver=false\n"), std::string::npos) << seen.report;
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

namespace {

// The icon's pixel that shows the page's point (x, y) of its 700 x 700 view.
platform::Rgba atPagePoint(const platform::Image& icon, int x, int y) {
  return icon.pixelAt(95 + x * 320 / 700, 32 + y * 320 / 700);
}

const char* const GREEN_BODY = "<style>html,body{margin:0;background:rgb(0,160,0)}</style>";
const char* const BACKDROP = "position:fixed;inset:0;background:rgba(0,0,0,.6);z-index:50";
const char* const BOX =
    "position:fixed;top:200px;left:150px;width:400px;height:300px;background:#fff;z-index:60";
const char* const BANNER =
    "position:fixed;left:0;right:0;bottom:0;height:200px;background:#fff;z-index:60";

std::string div(const std::string& attributes, const std::string& style, const std::string& inner) {
  return "<div " + attributes + " style=\"" + style + "\">" + inner + "</div>";
}

}  // namespace

// Consent dialogs of the widespread platforms (as they build them) and
// generic banners in three languages, over a page of one colour: none shows
// in the icon. A dialog in a shadow root and one in a fixed frame with the
// page's scrolling locked go too, as do a banner beside nested shadow roots
// and a small dialog over a dimming backdrop; a site's own fixed header,
// navigation bars, chat button, sign-in shell, footer of policy links and
// content in a block named like a platform's stay.
// SNAPGLYPH_CONSENT_DIALOGS=keep shows them all.
TEST_F(PageView, ConsentDialogsAreHiddenAndTheSitesOwnBarsStay) {
  const std::string text = "We and our partners use cookies to store information on your device.";
  struct Case {
    std::string name, html;
    int x, y;  // a point of the page the dialog covers
  };
  const std::vector<Case> cases = {
      {"onetrust",
       div("id=\"onetrust-consent-sdk\"", "",
           div("class=\"onetrust-pc-dark-filter\"", BACKDROP, "") +
               div("id=\"onetrust-banner-sdk\"", BANNER,
                   text +
                       "<button id=\"onetrust-accept-btn-handler\">Accept All Cookies</button>")),
       350, 650},
      {"didomi",
       div("id=\"didomi-host\"", "",
           div("class=\"didomi-popup-backdrop\"", BACKDROP,
               div("class=\"didomi-popup-container\"",
                   "margin:200px 150px;height:300px;background:#fff",
                   "Wir und unsere Partner verarbeiten Daten. <button>Zustimmen</button>"))),
       350, 350},
      {"quantcast",
       div("class=\"qc-cmp2-container\"", "",
           div("", BACKDROP,
               div("class=\"qc-cmp2-summary-section\"",
                   "margin:200px 150px;height:300px;background:#fff",
                   "We value your privacy <button mode=\"primary\">AGREE</button>"))),
       350, 350},
      {"usercentrics",
       "<div id=\"usercentrics-root\"></div><script>document.getElementById('usercentrics-root')"
       ".attachShadow({mode: 'open'}).innerHTML = '" +
           div("", BANNER, "Wir verwenden Cookies. <button>Akzeptieren</button>") + "';</script>",
       350, 650},
      {"trustarc",
       div("id=\"truste-consent-track\"", BANNER, text + "<button>Agree and Proceed</button>"), 350,
       650},
      {"cookiebot",
       div("id=\"CybotCookiebotDialog\"", BOX,
           "This website uses cookies <a "
           "id=\"CybotCookiebotDialogBodyLevelButtonLevelOptinAllowAll\">"
           "Allow all</a>"),
       350, 350},
      {"complianz",
       div("id=\"cmplz-cookiebanner-container\"", "",
           div("class=\"cmplz-cookiebanner\"", BANNER,
               "Cookies beheren <button>Accepteren</button>")),
       350, 650},
      {"consentmanager",
       div("id=\"cmpbox\"", BOX, "Wir respektieren Ihre Privatsphäre <a>Akzeptieren</a>") +
           div("class=\"cmpboxBG\"", BACKDROP, ""),
       350, 350},
      {"borlabs",
       div("id=\"BorlabsCookieBox\"", "",
           div("", BACKDROP,
               div("", "margin:200px 150px;height:300px;background:#fff",
                   "Datenschutzeinstellungen <a>Ich akzeptiere</a>"))),
       350, 350},
      {"iubenda",
       div("id=\"iubenda-cs-banner\"", BANNER, "Questo sito usa cookie <button>Accetta</button>"),
       350, 650},
      // Generic banners: English, German, French.
      {"generic english", div("class=\"notice\"", BANNER, text + "<button>Got it</button>"), 350,
       650},
      {"generic german",
       div("", BACKDROP, "") + div("class=\"hinweis\"", BOX,
                                   "<p>Wir verwenden Cookies, um Inhalte zu personalisieren.</p>"
                                   "<button>Alle akzeptieren</button>"),
       350, 350},
      {"generic french",
       div("", "position:sticky;top:0;height:200px;background:#fff;z-index:60",
           "Nous utilisons des cookies pour mesurer l'audience. <a href=\"#\">J'accepte</a>") +
           div("", "height:2000px", ""),
       350, 100},
      {"shadow root",
       "<consent-box></consent-box><script>document.querySelector('consent-box')"
       ".attachShadow({mode: 'open'}).innerHTML = '" +
           div("", BANNER, "This site uses cookies. <button>Accept</button>") + "';</script>",
       350, 650},
      {"beside nested shadow roots",
       "<outer-box style=\"display:block\"></outer-box><script>const outer = "
       "document.querySelector('outer-box').attachShadow({mode: 'open'}); outer.innerHTML = "
       "'<inner-box style=\"display:block\"></inner-box>';"
       "outer.querySelector('inner-box').attachShadow({mode: 'open'}).innerHTML = "
       "'<div style=\"height:500px\">deep</div>';</script>" +
           div("class=\"notice\"", BANNER, text + "<button>Accept</button>"),
       350, 650},
      {"a small dialog over a backdrop",
       div("", BACKDROP, "") + div("",
                                   "position:fixed;top:250px;left:250px;width:200px;height:200px;"
                                   "background:#fff;z-index:60",
                                   "We use cookies. <button>Accept</button>"),
       350, 300},
      {"fixed frame, scrolling locked",
       "<style>html,body{overflow:hidden}</style>" +
           div("", BACKDROP,
               "<iframe id=\"sp_message_iframe_901\" src=\"/consent-frame\" "
               "style=\"position:absolute;top:200px;left:150px;width:400px;height:300px;border:0\">"
               "</iframe>") +
           "<script>setInterval(() => { if (getComputedStyle(document.body).overflow != 'hidden')"
           " fetch('/unlocked') }, 20)</script>",
       350, 350},
  };
  std::atomic<bool> unlocked{false};
  server.routes().Get("/unlocked", [&](const httplib::Request&, httplib::Response& res) {
    unlocked = true;
    res.set_content("", "text/plain");
  });
  serve("/consent-frame",
        "<body style=\"background:#fff\">Privacy choices <button>Accept</button>");
  // The site's own: a fixed header, a sticky bar speaking of privacy with no
  // button to accept, a chat button.
  serve("/own", page(div("class=\"header\"",
                         "position:fixed;top:0;left:0;right:0;height:60px;background:rgb(255,0,0)",
                         "Home Products About") +
                         div("", "position:sticky;top:60px;height:40px;background:rgb(0,0,255)",
                             "<a href=\"/privacy\">Privacy policy</a> <a>Contact</a>") +
                         div("",
                             "position:fixed;right:10px;bottom:10px;width:100px;height:100px;"
                             "background:rgb(255,0,0)",
                             "<button>Chat with us</button>") +
                         div("", "height:2000px", ""),
                     GREEN_BODY));
  for (size_t i = 0; i < cases.size(); ++i) {
    serve("/case" + std::to_string(i), page(cases[i].html, GREEN_BODY));
    writeWebloc(dir / ("case" + std::to_string(i) + ".webloc"),
                server.url("/case" + std::to_string(i)));
  }
  writeWebloc(dir / "own.webloc", server.url("/own"));
  // More of sites' own, each with a point that must keep its colour: a
  // sign-in shell over the view with an OK button and a link to the privacy
  // policy; a navigation bar and a footer linking to policies whose names
  // hold "agree" and "accept"; main content in a block whose id a consent
  // platform also uses.
  struct Own {
    std::string name, html;
    int x, y;
    platform::Rgba colour;
  };
  const std::vector<Own> owns = {
      {"shell",
       div("", "position:fixed;inset:0;background:rgb(255,0,0);z-index:10",
           "Sign in to go on <button>OK</button> <a href=\"/privacy\">Privacy Policy</a>"),
       350, 350, RED},
      {"nav",
       div("", "position:sticky;top:0;height:60px;background:rgb(0,0,255)",
           "<a href=\"/privacy\">Privacy</a> <a href=\"/terms\">User Agreement</a>") +
           div("", "height:2000px", ""),
       350, 30, ICON_BLUE},
      {"footer",
       div("", "position:fixed;left:0;right:0;bottom:0;height:100px;background:rgb(255,0,0)",
           "<a href=\"/privacy\">Privacy</a> <a href=\"/aup\">Acceptable Use Policy</a>"),
       350, 650, RED},
      {"main content", div("id=\"ccc\"", "height:700px;background:rgb(0,0,255)", "Our recipes"),
       350, 350, ICON_BLUE},
  };
  for (const Own& own : owns) {
    serve("/own-" + own.name, page(own.html, GREEN_BODY));
    writeWebloc(dir / ("own-" + own.name + ".webloc"), server.url("/own-" + own.name));
  }
  server.start();

  ProgramResult r = snapGlyph({"-ni", dir.path()}, options({{"SNAPGLYPH_BROWSERS", "1"}}));
  EXPECT_EQ(r.err, "");
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto icon = customIconByGio(dir / ("case" + std::to_string(i) + ".webloc"));
    ASSERT_TRUE(icon);
    EXPECT_TRUE(colourNear(atPagePoint(*icon, cases[i].x, cases[i].y), PAGE_GREEN));
    EXPECT_TRUE(colourNear(atPagePoint(*icon, 350, 350), PAGE_GREEN));
  }
  EXPECT_TRUE(unlocked);
  auto own = customIconByGio(dir / "own.webloc");
  ASSERT_TRUE(own);
  EXPECT_TRUE(colourNear(atPagePoint(*own, 350, 30), RED));        // header
  EXPECT_TRUE(colourNear(atPagePoint(*own, 350, 80), ICON_BLUE));  // bar
  EXPECT_TRUE(colourNear(atPagePoint(*own, 640, 640), RED));       // chat button
  for (const Own& kept : owns) {
    SCOPED_TRACE(kept.name);
    auto icon = customIconByGio(dir / ("own-" + kept.name + ".webloc"));
    ASSERT_TRUE(icon);
    EXPECT_TRUE(colourNear(atPagePoint(*icon, kept.x, kept.y), kept.colour));
  }

  // Kept when asked: every dialog shows.
  ProgramResult kept =
      snapGlyph({"-f", "-ni", dir.path()}, options({{"SNAPGLYPH_CONSENT_DIALOGS", "keep"}}));
  EXPECT_EQ(kept.err, "");
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto icon = customIconByGio(dir / ("case" + std::to_string(i) + ".webloc"));
    ASSERT_TRUE(icon);
    EXPECT_FALSE(colourNear(atPagePoint(*icon, cases[i].x, cases[i].y), PAGE_GREEN));
  }
}

// Content drawn from requests after the load event: a page whose request is
// still under way at its load, and one that asks only a moment after it
// (the view is blank at first), both show their content; a page that never
// goes quiet is captured at the bound.
TEST_F(PageView, ContentThatArrivesAfterTheLoadIsWaitedFor) {
  server.routes().Get("/colour", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    res.set_content("rgb(0,160,0)", "text/plain");
  });
  serve("/in-flight", page("",
                           "<script>onload = () => fetch('/colour').then(r => r.text())"
                           ".then(c => document.body.style.background = c)</script>"));
  serve("/a-moment-later", page("",
                                "<script>onload = () => setTimeout(() => fetch('/colour')"
                                ".then(r => r.text()).then(c => document.body.style.background"
                                " = c), 200)</script>"));
  serveHeldPage("/never");
  serve("/busy", solidPage("rgb(0,160,0)", "<script>onload = () => fetch('/never')</script>"));
  server.start();
  for (const char* name : {"in-flight", "a-moment-later", "busy"})
    writeWebloc(dir / (std::string(name) + ".webloc"), server.url(std::string("/") + name));
  ProgramResult r = snapGlyph({"-v", "-ni", dir.path()});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(countOf(r.out, " -> done: "), 3) << r.out;
  for (const char* name : {"in-flight", "a-moment-later", "busy"}) {
    SCOPED_TRACE(name);
    auto icon = customIconByGio(dir / (std::string(name) + ".webloc"));
    ASSERT_TRUE(icon);
    EXPECT_TRUE(colourNear(atPagePoint(*icon, 350, 350), PAGE_GREEN));
  }
}

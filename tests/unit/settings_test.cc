// The run's settings as read at the program's start: every value that is not
// taken is told once with what is used instead, and the bounds of the
// browser pool mean what the settings' lines say.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "app/settings.h"
#include "platform/web/chromium/browser_pool.h"

namespace {

struct Read {
  app::Settings settings;
  std::vector<std::string> warnings;
};

Read readWith(const std::map<std::string, std::string>& env) {
  app::Machine machine;
  machine.cores = 15;
  machine.availableMemory = 16ull << 30;
  machine.languages = {"de-DE"};
  Read read;
  read.settings = app::readSettings(
      [&](const char* name) -> const char* {
        auto found = env.find(name);
        return found == env.end() ? nullptr : found->second.c_str();
      },
      machine, [&](const std::string& line) { read.warnings.push_back(line); });
  return read;
}

}  // namespace

TEST(Settings, ValuesNotTakenAreToldWithWhatIsUsedInstead) {
  struct Case {
    std::string name, value, warning;
  } cases[] = {
      {"SNAPGLYPH_PAGE_TIMEOUT", "0",
       "snapGlyph: SNAPGLYPH_PAGE_TIMEOUT=0 is not a number of seconds above 0; 60 is used "
       "instead"},
      {"SNAPGLYPH_PAGE_TIMEOUT", "-1",
       "snapGlyph: SNAPGLYPH_PAGE_TIMEOUT=-1 is not a number of seconds above 0; 60 is used "
       "instead"},
      {"SNAPGLYPH_PAGE_TIMEOUT", "abc",
       "snapGlyph: SNAPGLYPH_PAGE_TIMEOUT=abc is not a number of seconds above 0; 60 is used "
       "instead"},
      {"SNAPGLYPH_BROWSERS", "0",
       "snapGlyph: SNAPGLYPH_BROWSERS=0 is not a whole number from 1 to 8; 3 is used instead"},
      {"SNAPGLYPH_BROWSERS", "9",
       "snapGlyph: SNAPGLYPH_BROWSERS=9 is not a whole number from 1 to 8; 3 is used instead"},
      {"SNAPGLYPH_MAX_PAGES", "many",
       "snapGlyph: SNAPGLYPH_MAX_PAGES=many is not a whole number from 1 to 1024; the default "
       "is used instead"},
      {"SNAPGLYPH_MAX_OPEN_PAGES", "0",
       "snapGlyph: SNAPGLYPH_MAX_OPEN_PAGES=0 is not a whole number from 1 to 8192; the default "
       "is used instead"},
      {"SNAPGLYPH_BACKGROUND_THREADS", "17",
       "snapGlyph: SNAPGLYPH_BACKGROUND_THREADS=17 is not a whole number from 1 to 16; 3 is used "
       "instead"},
      {"SNAPGLYPH_COLOR_SCHEME", "purple",
       "snapGlyph: SNAPGLYPH_COLOR_SCHEME=purple is neither light nor dark; the desktop's "
       "colour scheme is used instead"},
      {"SNAPGLYPH_ALLOW_FILE_URLS", "yes",
       "snapGlyph: SNAPGLYPH_ALLOW_FILE_URLS=yes is neither 1 nor 0; file: pages stay refused "
       "instead"},
      {"SNAPGLYPH_BROWSER_SESSIONS", "0",
       "snapGlyph: SNAPGLYPH_BROWSER_SESSIONS=0 is not a whole number from 1 to 64; as many as a "
       "browser service takes are opened instead"},
      {"SNAPGLYPH_BROWSER_QUEUE_SECONDS", "3601",
       "snapGlyph: SNAPGLYPH_BROWSER_QUEUE_SECONDS=3601 is not a number of seconds above 0 and at "
       "most 3600; 120 is used instead"},
      {"SNAPGLYPH_CONSENT_DIALOGS", "show",
       "snapGlyph: SNAPGLYPH_CONSENT_DIALOGS=show is neither keep nor hide; consent dialogs are "
       "hidden instead"},
      {"SNAPGLYPH_MARK_DEAD_LINKS", "yes",
       "snapGlyph: SNAPGLYPH_MARK_DEAD_LINKS=yes is neither 1 nor 0; dead links are not marked "
       "instead"},
      // A duration needs its unit; a hundred years is the most.
      {"SNAPGLYPH_REFRESH_AFTER", "30",
       "snapGlyph: SNAPGLYPH_REFRESH_AFTER=30 is not a duration such as 30d, 12h or 90m (at most "
       "36500d); icons are not made again instead"},
      {"SNAPGLYPH_REFRESH_AFTER", "36501d",
       "snapGlyph: SNAPGLYPH_REFRESH_AFTER=36501d is not a duration such as 30d, 12h or 90m (at "
       "most 36500d); icons are not made again instead"},
      {"SNAPGLYPH_REFRESH_AFTER", "-1d",
       "snapGlyph: SNAPGLYPH_REFRESH_AFTER=-1d is not a duration such as 30d, 12h or 90m (at most "
       "36500d); icons are not made again instead"},
      {"SNAPGLYPH_REFRESH_AFTER", "0d",
       "snapGlyph: SNAPGLYPH_REFRESH_AFTER=0d is not a duration such as 30d, 12h or 90m (at most "
       "36500d); icons are not made again instead"},
      // A value that could act on a terminal is shown escaped.
      {"SNAPGLYPH_BROWSERS", "\x1b[2J",
       "snapGlyph: SNAPGLYPH_BROWSERS=\\x1b[2J is not a whole number from 1 to 8; 3 is used "
       "instead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "=" + c.value);
    Read read = readWith({{c.name, c.value}});
    EXPECT_EQ(read.warnings, std::vector<std::string>{c.warning});
  }

  // What is used instead is what a run without the setting uses.
  Read defaults = readWith({});
  Read wrong = readWith({{"SNAPGLYPH_PAGE_TIMEOUT", "abc"},
                         {"SNAPGLYPH_BROWSERS", "9"},
                         {"SNAPGLYPH_COLOR_SCHEME", "purple"},
                         {"SNAPGLYPH_ALLOW_FILE_URLS", "yes"}});
  EXPECT_TRUE(defaults.warnings.empty());
  EXPECT_EQ(wrong.warnings.size(), 4u);  // one line each, once
  EXPECT_EQ(wrong.settings.engine.pageTimeoutSeconds, 60);
  EXPECT_EQ(wrong.settings.engine.browsers, 3u);
  EXPECT_EQ(wrong.settings.engine.cores, 15u);  // the machine's, for the loading bound
  EXPECT_FALSE(wrong.settings.engine.darkColorScheme.has_value());
  EXPECT_FALSE(wrong.settings.engine.allowFileURLs);
}

TEST(Settings, ValuesTaken) {
  Read read = readWith({{"SNAPGLYPH_PAGE_TIMEOUT", "2.5"},
                        {"SNAPGLYPH_BROWSERS", "2"},
                        {"SNAPGLYPH_MAX_PAGES", "5"},
                        {"SNAPGLYPH_COLOR_SCHEME", "dark"},
                        {"SNAPGLYPH_ALLOW_FILE_URLS", "1"},
                        {"SNAPGLYPH_CONSENT_DIALOGS", "keep"},
                        {"SNAPGLYPH_BROWSER_URL", " http://a:1 ,, ws://b:2/x "},
                        {"SNAPGLYPH_BROWSER_QUEUE_SECONDS", "600"},
                        {"SNAPGLYPH_BROWSER_SESSIONS", "3"},
                        {"CHROME_PATH", ""},
                        {"SNAPGLYPH_WATCHED_RUN", "1"},
                        {"SNAPGLYPH_MARK_DEAD_LINKS", "1"},
                        {"SNAPGLYPH_REFRESH_AFTER", "2w"}});
  EXPECT_TRUE(read.warnings.empty());
  EXPECT_TRUE(read.settings.markDeadLinks);
  EXPECT_EQ(read.settings.refreshAfterSeconds, 14u * 86400);
  for (auto [text, seconds] : {std::pair{"90s", 90u}, std::pair{"45m", 2700u},
                               std::pair{"12h", 43200u}, std::pair{"30d", 2592000u}})
    EXPECT_EQ(readWith({{"SNAPGLYPH_REFRESH_AFTER", text}}).settings.refreshAfterSeconds, seconds)
        << text;
  EXPECT_FALSE(readWith({}).settings.markDeadLinks);
  EXPECT_EQ(readWith({}).settings.refreshAfterSeconds, 0u);
  const platform::WebEngineSettings& engine = read.settings.engine;
  EXPECT_EQ(engine.pageTimeoutSeconds, 2.5);
  EXPECT_EQ(engine.browsers, 2u);
  EXPECT_EQ(engine.maxPages, 5u);
  EXPECT_EQ(engine.darkColorScheme, true);
  EXPECT_TRUE(engine.allowFileURLs);
  EXPECT_FALSE(engine.hideConsentDialogs);
  EXPECT_EQ(engine.remoteAddresses, (std::vector<std::string>{"http://a:1", "ws://b:2/x"}));
  EXPECT_EQ(engine.browserQueueSeconds, 600);
  EXPECT_EQ(engine.sessionsPerAddress, 3u);
  EXPECT_EQ(engine.chromePath, "");  // empty: looked for on PATH
  EXPECT_EQ(engine.languages, std::vector<std::string>{"de-DE"});
  EXPECT_TRUE(read.settings.watchedRun);
}

// SNAPGLYPH_MAX_PAGES is the pages loading at once over the run's own
// browsers, SNAPGLYPH_MAX_OPEN_PAGES the pages open at once (a loading page
// is open); with browsers elsewhere both hold per address. On fewer cores
// than pages may load, the run's own browsers start at a page a core
// unless the user set the bound.
TEST(Settings, PoolBoundsMeanWhatTheSettingsSay) {
  using platform::chromium::PoolBounds;
  struct Case {
    size_t browsers;
    std::optional<size_t> maxPages, maxOpenPages;
    size_t remotes;
    // browsers, per browser loading / open, pool loading / open, least loading
    PoolBounds bounds;
    std::optional<size_t> sessions = {};
    unsigned cores = 0;
  } cases[] = {
      {3, {}, {}, 0, {3, 4, 12, 12, 36, 12}},  // the defaults with three browsers
      {1, {}, {}, 0, {1, 8, 36, 8, 36, 8}},    // and with one
      {3, 1, {}, 0, {1, 1, 8, 1, 8, 1}},       // one page at a time: one browser
      {3, 2, {}, 0, {2, 1, 8, 2, 16, 2}},      // two: two browsers, one page each
      {3, 12, 1, 0, {1, 1, 1, 1, 1, 1}},       // one open page: one loading
      {3, 12, 6, 0, {3, 2, 2, 6, 6, 6}},       // fewer open than loading: as few loading
      {1, {}, {}, 2, {2, 8, 36, 16, 72, 16}},  // two addresses: each its own bounds
      {1, 2, 4, 3, {3, 2, 4, 6, 12, 6}},
      {1, 2, 4, 2, {6, 2, 4, 12, 24, 12}, 3},  // three sessions at each: six browsers
      // By cores: few start at a page a core; a bound set, or browsers
      // elsewhere, hold as they are; as many cores as pages change nothing.
      {1, {}, {}, 0, {1, 8, 36, 8, 36, 2}, {}, 2},
      {1, {}, {}, 0, {1, 8, 36, 8, 36, 1}, {}, 1},
      {1, {}, {}, 0, {1, 8, 36, 8, 36, 4}, {}, 4},
      {1, 6, {}, 0, {1, 6, 36, 6, 36, 6}, {}, 2},
      {1, {}, {}, 1, {1, 8, 36, 8, 36, 8}, {}, 2},
      {3, {}, {}, 0, {3, 4, 12, 12, 36, 12}, {}, 15},
  };
  for (const Case& c : cases) {
    platform::WebEngineSettings settings;
    settings.browsers = c.browsers;
    settings.maxPages = c.maxPages;
    settings.maxOpenPages = c.maxOpenPages;
    settings.sessionsPerAddress = c.sessions;
    settings.cores = c.cores;
    for (size_t i = 0; i < c.remotes; ++i)
      settings.remoteAddresses.push_back("http://h" + std::to_string(i) + ":9222");
    PoolBounds got = platform::chromium::poolBoundsFor(settings);
    EXPECT_EQ(got, c.bounds) << c.browsers << " browsers, " << c.maxPages.value_or(0) << "/"
                             << c.maxOpenPages.value_or(0) << ", " << c.remotes << " remote, "
                             << c.cores << " cores: " << got.browsers << " " << got.pagesPerBrowser
                             << " " << got.openPagesPerBrowser << " " << got.pages << " "
                             << got.openPages << " " << got.leastPages;
  }
}

// The README's table of settings is the program's: the same variables, each
// row's meaning beginning with the program's own words for it.
TEST(Settings, TheReadmeTableListsExactlyTheSettingsARunReads) {
  std::ifstream readme(std::string(SNAPGLYPH_SOURCE_DIR) + "/README.md");
  std::map<std::string, std::string> rows;
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line == "| Variable | Meaning | Default |") inTable = true;
    if (!inTable) continue;
    if (line.empty()) break;
    if (line.rfind("| `", 0) != 0) continue;
    size_t nameEnd = line.find("` | ");
    ASSERT_NE(nameEnd, std::string::npos) << line;
    rows[line.substr(3, nameEnd - 3)] = line.substr(nameEnd + 4);
  }
  ASSERT_FALSE(rows.empty());
  std::set<std::string> names;
  for (const app::SettingInfo& setting : app::iconifyingSettings()) {
    names.insert(setting.name);
    auto row = rows.find(setting.name);
    ASSERT_NE(row, rows.end()) << setting.name << " is not in the README's table";
    EXPECT_EQ(row->second.rfind(setting.meaning, 0), 0u)
        << setting.name << ": " << row->second << " does not begin with " << setting.meaning;
  }
  for (const auto& [name, meaning] : rows) EXPECT_TRUE(names.count(name)) << name;
}

// A self-update's settings: the build's, the environment's over them, a
// site that is not https:// with a host ends the check, a bound that is no
// whole number is told.
TEST(Settings, UpdateSettings) {
  auto read = [](const std::map<std::string, std::string>& env, std::vector<std::string>* warnings,
                 std::optional<std::string>* problem) {
    return app::readUpdateSettings(
        [&](const char* name) -> const char* {
          auto found = env.find(name);
          return found == env.end() ? nullptr : found->second.c_str();
        },
        [&](const std::string& line) { warnings->push_back(line); }, problem);
  };
  std::vector<std::string> warnings;
  std::optional<std::string> problem;
  update::UpdateSettings built = update::builtInUpdateSettings();
  update::UpdateSettings none = read({}, &warnings, &problem);
  EXPECT_EQ(none.siteBaseURL, built.siteBaseURL);
  EXPECT_EQ(none.maxArchiveBytes, built.maxArchiveBytes);
  EXPECT_FALSE(problem);

  update::UpdateSettings set = read({{"SNAPGLYPH_UPDATE_SITE_URL", "https://staging.test/u/"},
                                     {"SNAPGLYPH_UPDATE_PUBLIC_KEY", "a2V5"},
                                     {"SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES", "1000"},
                                     {"SNAPGLYPH_UPDATE_LOW_SPEED_SECONDS", "soon"},
                                     {"CURL_CA_BUNDLE", "/etc/test-ca.pem"}},
                                    &warnings, &problem);
  EXPECT_EQ(set.siteBaseURL, "https://staging.test/u");
  EXPECT_EQ(set.publicKey, "a2V5");
  EXPECT_EQ(set.maxArchiveBytes, 1000u);
  EXPECT_EQ(set.lowSpeedSeconds, built.lowSpeedSeconds);
  EXPECT_EQ(set.caBundle, "/etc/test-ca.pem");
  EXPECT_EQ(warnings,
            std::vector<std::string>{
                "snapGlyph: SNAPGLYPH_UPDATE_LOW_SPEED_SECONDS=soon is not a whole number "
                "above 0; 30 is used instead"});
  EXPECT_FALSE(problem);

  read({{"SNAPGLYPH_UPDATE_SITE_URL", "http://plain.test"}}, &warnings, &problem);
  EXPECT_EQ(problem,
            "The update site setting SNAPGLYPH_UPDATE_SITE_URL is not an https:// "
            "address with a host.");
}

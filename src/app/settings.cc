/*
 * Turns environment variables into the settings of an iconifying run and of an update.
 * readSettings and readUpdateSettings get the variable lookup and the warning sink as functions,
 * and the facts about the machine as an argument; the functions at the end of the file supply the
 * real environment, the real machine and standard error. Values pass through a Reader, which tells
 * of those it turns down, and the setting then falls back to its default, so a bad value does not
 * stop the run. An unusable update site is the exception: it is handed back through siteProblem.
 */
#include "app/settings.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "base/console.h"
#include "base/number_text.h"
#include "base/printable_text.h"
#include "iconify/link_health.h"
#include "iconify/run_report.h"
#include "platform/system/available_memory.h"
#include "platform/system/background_work.h"
#include "platform/system/usable_cores.h"
#include "platform/system/user_languages.h"

namespace app {

namespace {

// Upper limits, themselves still allowed. A larger value is turned down, not lowered to the limit:
// 9 browsers gives the number chosen for the machine, not 8.
constexpr size_t MOST_BROWSERS = 8;
constexpr size_t MOST_PAGES = 1024;
constexpr size_t MOST_OPEN_PAGES = 8192;
constexpr unsigned MOST_BACKGROUND_THREADS = 16;
constexpr double MOST_QUEUE_SECONDS = 3600;
constexpr size_t MOST_SESSIONS = 64;

// Cuts blanks at both ends and keeps those inside: " a b " starts at 1, ends at 3 and gives "a b".
// Text of blanks alone gives "".
std::string trimmed(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// Reads the variables and tells of values it does not take.
class Reader {
 public:
  Reader(const std::function<const char*(const char*)>& variable,
         const std::function<void(const std::string&)>& warn)
      : variable_(variable), warn_(warn) {}

  // The value, or null when the variable is not set; "" counts as set.
  const char* value(const char* name) const { return variable_(name); }

  // A whole number from 1 to most; absent when unset, or (told) out of range.
  std::optional<size_t> count(const char* name, size_t most, const std::string& instead) const {
    // An empty value is not taken for unset here, as it is in word(): it goes to the number parser
    // like other text. Callers get the same absent result for unset and turned down, so one
    // value_or() covers both, and only the second is told.
    const char* text = value(name);
    if (!text) return std::nullopt;
    auto number = base::wholeNumberFromText(text);
    if (number && *number <= most) return static_cast<size_t>(*number);
    notTaken(name, text, "is not a whole number from 1 to " + std::to_string(most), instead);
    return std::nullopt;
  }

  // One of the words; "" counts as unset. Absent when unset or (told) another word.
  std::optional<std::string> word(const char* name, const std::vector<std::string>& words,
                                  const std::string& what, const std::string& instead) const {
    const char* text = value(name);
    if (!text || !*text) return std::nullopt;
    // The comparison is exact, so "Hide" is not "hide" and is turned down with a message.
    for (const std::string& w : words)
      if (w == text) return w;
    notTaken(name, text, what, instead);
    return std::nullopt;
  }

  // Joins the parts into one sentence, so what must start with a verb and instead must be a clause
  // that " instead" can follow: "snapGlyph: SNAPGLYPH_BROWSERS=9 is not a whole number from 1 to
  // 8; 4 is used instead". The value goes through printableText because it may hold control
  // characters.
  void notTaken(const char* name, const char* text, const std::string& what,
                const std::string& instead) const {
    warn_(std::string("snapGlyph: ") + name + "=" + base::printableText(text) + " " + what + "; " +
          instead + " instead");
  }

 private:
  // References, not copies: both functions must outlive the Reader. Here they are parameters or
  // named locals of the function that creates it.
  const std::function<const char*(const char*)>& variable_;
  const std::function<void(const std::string&)>& warn_;
};

// Splits at commas, trims each entry and drops empty ones, so "a, ,b" gives "a" and "b". Order and
// duplicates are kept; an unset variable gives an empty list.
std::vector<std::string> addressList(const char* text) {
  std::vector<std::string> addresses;
  if (!text) return addresses;
  std::istringstream list(text);
  for (std::string entry; std::getline(list, entry, ',');)
    if (std::string address = trimmed(entry); !address.empty()) addresses.push_back(address);
  return addresses;
}

void readEngineSettings(const Reader& reader, const Machine& machine,
                        platform::WebEngineSettings& engine) {
  // Worked out before the variable is read, since the number serves twice: as the fallback and in
  // the message that names what is used.
  size_t poolSize = platform::browserPoolSizeFor(machine.cores, machine.availableMemory);
  engine.browsers =
      reader.count("SNAPGLYPH_BROWSERS", MOST_BROWSERS, std::to_string(poolSize) + " is used")
          .value_or(poolSize);
  engine.cores = machine.cores;
  engine.remoteAddresses = addressList(reader.value("SNAPGLYPH_BROWSER_URL"));
  engine.sessionsPerAddress = reader.count("SNAPGLYPH_BROWSER_SESSIONS", MOST_SESSIONS,
                                           "as many as a browser service takes are opened");
  // No value_or() here or for the open pages and the sessions: an absent result is passed on as it
  // is, so the engine can tell "not set" from a number.
  engine.maxPages = reader.count("SNAPGLYPH_MAX_PAGES", MOST_PAGES, "the default is used");
  engine.maxOpenPages =
      reader.count("SNAPGLYPH_MAX_OPEN_PAGES", MOST_OPEN_PAGES, "the default is used");
  // When the variable is unset or turned down, the field keeps the value it was constructed with.
  // The 60 stands only in the message, so it has to be changed together with that initial value;
  // the same goes for the 120 of the queue time below.
  if (const char* timeout = reader.value("SNAPGLYPH_PAGE_TIMEOUT")) {
    if (auto seconds = base::positiveNumberFromText(timeout))
      engine.pageTimeoutSeconds = *seconds;
    else
      reader.notTaken("SNAPGLYPH_PAGE_TIMEOUT", timeout, "is not a number of seconds above 0",
                      "60 is used");
  }
  if (const char* queue = reader.value("SNAPGLYPH_BROWSER_QUEUE_SECONDS")) {
    auto seconds = base::positiveNumberFromText(queue);
    // Fractions are allowed and 3600 itself is still taken. The message spells the limit out, so
    // it must follow MOST_QUEUE_SECONDS.
    if (seconds && *seconds <= MOST_QUEUE_SECONDS)
      engine.browserQueueSeconds = *seconds;
    else
      reader.notTaken("SNAPGLYPH_BROWSER_QUEUE_SECONDS", queue,
                      "is not a number of seconds above 0 and at most 3600", "120 is used");
  }
  // Only an exact "1" turns this on; unset, empty and unknown values all end at "0".
  engine.allowFileURLs = reader
                             .word("SNAPGLYPH_ALLOW_FILE_URLS", {"1", "0"}, "is neither 1 nor 0",
                                   "file: pages stay refused")
                             .value_or("0") == "1";
  // The default is the other way round here: only "keep" turns hiding off.
  engine.hideConsentDialogs = reader
                                  .word("SNAPGLYPH_CONSENT_DIALOGS", {"keep", "hide"},
                                        "is neither keep nor hide", "consent dialogs are hidden")
                                  .value_or("hide") == "hide";
  // The field is assigned only for a known word. Writing false for an unset variable would ask for
  // light pages instead of leaving the choice to the desktop.
  if (auto scheme = reader.word("SNAPGLYPH_COLOR_SCHEME", {"light", "dark"},
                                "is neither light nor dark", "the desktop's colour scheme is used"))
    engine.darkColorScheme = *scheme == "dark";
  // An empty CHROME_PATH= is no path: the browser is looked for on PATH.
  if (const char* chrome = reader.value("CHROME_PATH")) engine.chromePath = chrome;
  if (const char* flags = reader.value("SNAPGLYPH_BROWSER_FLAGS")) engine.browserFlags = flags;
  if (const char* certificates = reader.value("SSL_CERT_FILE"))
    engine.extraCertificates = certificates;
  engine.languages = machine.languages;
}

// Gives 0, which stands for "never make again", when the variable is unset, empty or turned down;
// only the last of these is told. Kept apart from readSettings so that refreshAfterSetting can
// read this one value alone.
uint64_t readRefreshAfter(const Reader& reader) {
  const char* refresh = reader.value("SNAPGLYPH_REFRESH_AFTER");
  if (!refresh || !*refresh) return 0;
  if (auto seconds = base::durationSecondsFromText(refresh)) return *seconds;
  reader.notTaken("SNAPGLYPH_REFRESH_AFTER", refresh,
                  "is not a duration such as 30d, 12h or 90m (at most 36500d)",
                  "icons are not made again");
  return 0;
}

}  // namespace

// The names and descriptions are written by hand, apart from the code that reads the variables, so
// a new setting has to be added in both places. SNAPGLYPH_WATCHED_RUN and the run report's
// variable are read below but not listed: whatever starts the run sets them. The list is built on
// the first call and lives until the program ends, so the reference stays valid.
const std::vector<SettingInfo>& iconifyingSettings() {
  static const std::vector<SettingInfo> settings = {
      {"CHROME_PATH", "the browser binary"},
      {"SNAPGLYPH_PAGE_TIMEOUT", "seconds a page may take to load"},
      {"SNAPGLYPH_MAX_PAGES", "pages loading at the same time"},
      {"SNAPGLYPH_MAX_OPEN_PAGES", "pages open at the same time"},
      {"SNAPGLYPH_ALLOW_FILE_URLS", "`1` lets link files point at local `file:` pages"},
      {"SNAPGLYPH_BROWSERS", "browser processes of a run"},
      {"SNAPGLYPH_BROWSER_FLAGS", "further Chromium flags"},
      {"SNAPGLYPH_BACKGROUND_THREADS", "threads that draw and store icons"},
      {"SNAPGLYPH_CONSENT_DIALOGS", "`keep`: consent dialogs are not hidden before the capture"},
      {"SNAPGLYPH_COLOR_SCHEME", "`light` or `dark`: the colour scheme pages see"},
      {"SNAPGLYPH_BROWSER_URL", "DevTools addresses of browsers elsewhere"},
      {"SNAPGLYPH_BROWSER_SESSIONS", "sessions a run opens at each browser elsewhere"},
      {"SNAPGLYPH_BROWSER_QUEUE_SECONDS",
       "how long a browser elsewhere may keep a run in its queue"},
      {"SSL_CERT_FILE", "further trusted certificates for browsers elsewhere"},
      {"SNAPGLYPH_REFRESH_AFTER",
       "a duration such as `30d`: page icons set longer ago are made again"},
      {"SNAPGLYPH_MARK_DEAD_LINKS", "`1`: dead links get an icon that says so"},
  };
  return settings;
}

Settings readSettings(const std::function<const char*(const char*)>& variable,
                      const Machine& machine, const std::function<void(const std::string&)>& warn) {
  Reader reader(variable, warn);
  Settings settings;
  readEngineSettings(reader, machine, settings.engine);
  unsigned threads = platform::defaultBackgroundThreads(machine.cores);
  // The limit of 16 applies to the variable only, not to the machine's default; it also means the
  // cast to unsigned loses nothing.
  settings.backgroundThreads =
      static_cast<unsigned>(reader
                                .count("SNAPGLYPH_BACKGROUND_THREADS", MOST_BACKGROUND_THREADS,
                                       std::to_string(threads) + " is used")
                                .value_or(threads));
  const char* watched = reader.value("SNAPGLYPH_WATCHED_RUN");
  // Any value other than "1" means no watched run, without a message.
  settings.watchedRun = watched && std::strcmp(watched, "1") == 0;
  if (const char* report = reader.value(iconify::RUN_REPORT_SETTING)) settings.runReport = report;
  settings.markDeadLinks = reader
                               .word(iconify::MARK_DEAD_LINKS_SETTING, {"1", "0"},
                                     "is neither 1 nor 0", "dead links are not marked")
                               .value_or("0") == "1";
  settings.refreshAfterSeconds = readRefreshAfter(reader);
  return settings;
}

update::UpdateSettings readUpdateSettings(const std::function<const char*(const char*)>& variable,
                                          const std::function<void(const std::string&)>& warn,
                                          std::optional<std::string>* siteProblem) {
  Reader reader(variable, warn);
  // Starts from the built-in values and replaces only what a variable validly sets, so each field
  // has a value whatever the environment holds.
  update::UpdateSettings settings = update::builtInUpdateSettings();
  if (const char* site = reader.value("SNAPGLYPH_UPDATE_SITE_URL"); site && *site) {
    // An unusable site leaves the built-in address in place and is not sent to warn, so the caller
    // has to look at siteProblem before using the result. siteProblem must not be null, and it is
    // left untouched when there is no problem.
    if (update::isUsableUpdateSite(site))
      settings.siteBaseURL = update::withoutTrailingSlash(site);
    else
      *siteProblem =
          "The update site setting SNAPGLYPH_UPDATE_SITE_URL is not an https:// address with a "
          "host.";
  }
  if (const char* key = reader.value("SNAPGLYPH_UPDATE_PUBLIC_KEY"); key && *key)
    settings.publicKey = key;
  // Bounds: a whole number above 0, or the build's value (told).
  auto bound = [&](const char* name, auto& value) {
    // value is the field itself, still holding the built-in number when the message is made, so
    // the message names what stays in use. The cast follows the field's own type, which lets one
    // lambda serve fields of different types.
    const char* text = reader.value(name);
    if (!text) return;
    if (auto number = base::wholeNumberFromText(text))
      value = static_cast<std::remove_reference_t<decltype(value)>>(*number);
    else
      reader.notTaken(name, text, "is not a whole number above 0",
                      std::to_string(value) + " is used");
  };
  bound("SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES", settings.maxArchiveBytes);
  bound("SNAPGLYPH_UPDATE_MAX_EXTRACTED_BYTES", settings.maxExtractedBytes);
  bound("SNAPGLYPH_UPDATE_DOWNLOAD_SECONDS", settings.downloadSeconds);
  bound("SNAPGLYPH_UPDATE_LOW_SPEED_SECONDS", settings.lowSpeedSeconds);
  if (const char* bundle = reader.value("CURL_CA_BUNDLE")) settings.caBundle = bundle;
  return settings;
}

update::UpdateSettings updateSettingsOfThisRun(std::optional<std::string>* siteProblem) {
  return readUpdateSettings([](const char* name) { return std::getenv(name); },
                            [](const std::string& line) { PrintfErr("%@\n", line); }, siteProblem);
}

uint64_t refreshAfterSetting() {
  auto variable = [](const char* name) -> const char* { return std::getenv(name); };
  std::function<const char*(const char*)> read = variable;
  std::function<void(const std::string&)> warn = [](const std::string& line) {
    PrintfErr("%@\n", line);
  };
  // Goes straight to the one variable, so a bad value in another setting is not told here.
  return readRefreshAfter(Reader(read, warn));
}

Settings settingsOfThisRun() {
  // The system is asked for its facts here, before any variable is read; readSettings takes its
  // defaults from them.
  Machine machine;
  machine.cores = platform::usableCores();
  machine.availableMemory = platform::availableMemory();
  machine.languages = platform::userLanguageTags();
  return readSettings([](const char* name) { return std::getenv(name); }, machine,
                      [](const std::string& line) { PrintfErr("%@\n", line); });
}

}  // namespace app

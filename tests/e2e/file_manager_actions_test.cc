// The right-click actions of the file managers: their files as each file
// manager reads them, their command lines expanded as each expands its
// field codes and run on link files with hostile names, the notice at the
// end (through a stand-in notification service), and Thunar's uca.xml.
#include <glib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/file_system.h"
#include "platform/system/glib_handles.h"
#include "support/iconify_fixture.h"
#include "support/notification_service.h"
#include "support/private_bus.h"
#include "support/terminal_program.h"

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

std::string buildFolder() {
  return std::filesystem::path(snapGlyphBinary()).parent_path();
}
std::string actionProgram() {
  return buildFolder() + "/snapglyph-action";
}

// A key of a desktop-entry-like file, unescaped as GLib's key-file reader
// (Nemo, Caja, PCManFM) and KDE's read it.
std::string keyOf(const std::string& file, const char* group, const char* key) {
  GKeyFile* keys = g_key_file_new();
  std::string value;
  if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) {
    std::string name = key, language;
    if (size_t open = name.find('['); open != std::string::npos) {
      language = name.substr(open + 1, name.size() - open - 2);
      name.resize(open);
    }
    gchar* text = language.empty() ? g_key_file_get_string(keys, group, key, nullptr)
                                   : g_key_file_get_locale_string(keys, group, name.c_str(),
                                                                  language.c_str(), nullptr);
    if (text) value = text;
    g_free(text);
  }
  g_key_file_free(keys);
  return value;
}

std::vector<std::string> parsedArgv(const std::string& command) {
  std::vector<std::string> argv;
  gchar** words = nullptr;
  if (!g_shell_parse_argv(command.c_str(), nullptr, &words, nullptr)) return argv;
  for (gchar** word = words; *word; ++word) argv.emplace_back(*word);
  g_strfreev(words);
  return argv;
}

// Nemo, Caja, PCManFM and Thunar: each path shell-quoted in place of the
// field code, the line then split as a shell would (g_shell_parse_argv).
std::vector<std::string> expandedAsGlibDoes(std::string command,
                                            const std::vector<std::string>& paths,
                                            const std::string& code) {
  std::string quoted;
  for (const std::string& path : paths) {
    gchar* word = g_shell_quote(path.c_str());
    quoted += (quoted.empty() ? "" : " ") + std::string(word);
    g_free(word);
  }
  size_t at = command.find(code);
  if (at != std::string::npos) command.replace(at, code.size(), quoted);
  return parsedArgv(command);
}

// Dolphin (KService): the line split into words first, then the field code
// replaced by one word per path.
std::vector<std::string> expandedAsKdeDoes(const std::string& command,
                                           const std::vector<std::string>& paths) {
  std::vector<std::string> argv;
  for (const std::string& word : parsedArgv(command)) {
    if (word == "%F")
      argv.insert(argv.end(), paths.begin(), paths.end());
    else
      argv.push_back(word);
  }
  return argv;
}

// Nautilus: the extension's own command for the paths, NUL-separated.
std::vector<std::string> commandOfNautilusExtension(const std::string& folder,
                                                    const std::string& action,
                                                    const std::vector<std::string>& paths) {
  std::vector<std::string> argv = {
      "/usr/bin/python3", "-c",
      "import os,sys; sys.path.insert(0, sys.argv[1]); import snapglyph_actions as m\n"
      "args = [os.fsencode(a) for a in sys.argv[3:]]\n"
      "sys.stdout.buffer.write(b'\\0'.join(os.fsencode(w) for w in m.command(sys.argv[2], args)))",
      folder, action};
  argv.insert(argv.end(), paths.begin(), paths.end());
  ProgramResult run = runProgram(argv);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::vector<std::string> words;
  std::stringstream stream(run.out);
  for (std::string word; std::getline(stream, word, '\0');) words.push_back(word);
  return words;
}

// The Thunar command of the action with the unique-id, from uca.xml.
std::string thunarCommandOf(const std::string& ucaXml, const std::string& id) {
  size_t at = ucaXml.find("<unique-id>" + id + "</unique-id>");
  size_t start = ucaXml.find("<command>", at);
  size_t end = ucaXml.find("</command>", start);
  if (at == std::string::npos || end == std::string::npos) return {};
  return ucaXml.substr(start + 9, end - start - 9);
}

class FileManagerActions : public IconifyTest {
 protected:
  void SetUp() override {
    IconifyTest::SetUp();
    serve("/", solidPage("rgb(0,160,0)"));
    server.routes().Get("/changing", [this](const httplib::Request& req, httplib::Response& res) {
      if (isPageLoad(req)) ++pageLoads;
      if (gone) res.status = 404;
      res.set_content(solidPage("rgb(0,160,0)"), "text/html");
    });
    server.routes().Get("/steady", [this](const httplib::Request& req, httplib::Response& res) {
      if (isPageLoad(req)) ++pageLoads;
      res.set_content(solidPage("rgb(0,160,0)"), "text/html");
    });
    server.routes().Get("/locked", [](const httplib::Request&, httplib::Response& res) {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"private\"");
      res.set_content("login required", "text/plain");
    });
    server.start();
  }

  // The per-user action files of a build-folder program, in a home of the test's own.
  ProgramResult installForUser(const std::string& home, Env env = {}) {
    return runProgram({actionProgram(), "--install-for-user"}, inHomeOfItsOwn(home, env));
  }
  // Options of a program whose desktop files are those of home alone (no
  // system-wide ones); env's XDG_CONFIG_DIRS, if it names one, is kept.
  static ProgramOptions inHomeOfItsOwn(const std::string& home, Env env = {}) {
    ProgramOptions o;
    o.env = std::move(env);
    o.env["XDG_DATA_HOME"] = home + "/share";
    o.env["XDG_CONFIG_HOME"] = home + "/config";
    o.env["XDG_DATA_DIRS"] = home + "/no-system-data";
    if (!o.env.count("XDG_CONFIG_DIRS")) o.env["XDG_CONFIG_DIRS"] = home + "/no-system-config";
    return o;
  }

  // A browser's navigation, not a request of a link checker (HEAD, or a GET
  // of its own).
  static bool isPageLoad(const httplib::Request& req) {
    return req.method == "GET" && req.get_header_value("Sec-Fetch-Mode") == "navigate";
  }
  std::atomic<bool> gone{false};
  std::atomic<int> pageLoads{0};  // of the pages that count them
};

}  // namespace

TEST(FileManagerActionFiles, EachFileManagerCanReadItsFiles) {
  std::string files = buildFolder() + "/action-files";
  // The formats' own types and keys, which desktop-file-validate does not
  // know, are all it may find.
  const std::vector<std::string> formatsOwn = {
      "value \"Action\" for key \"Type\"", "key \"Tooltip\" in group \"Desktop Entry\"",
      "key \"Profiles\" in group \"Desktop Entry\"",
      "key \"MimeType\" is present in group \"Desktop Entry\", but the type is \"Service\"",
      "key \"Actions\" is present in group \"Desktop Entry\", but the type is \"Service\""};
  int validated = 0;
  for (const char* folder : {"file-manager/actions", "kio/servicemenus"})
    for (const auto& entry : std::filesystem::directory_iterator(files + "/" + folder)) {
      ProgramResult check = runProgram({"/usr/bin/desktop-file-validate", entry.path()});
      std::stringstream lines(check.out + check.err);
      for (std::string line; std::getline(lines, line);) {
        bool known = false;
        for (const std::string& own : formatsOwn)
          known = known || line.find(own) != std::string::npos;
        EXPECT_TRUE(known) << line;
      }
      ++validated;
    }
  EXPECT_EQ(validated, 6);  // an action file each for Caja and PCManFM, two for Dolphin

  // Nemo's: a key file with what Nemo requires, translated names among them.
  for (const char* id : {"refresh", "make", "watch", "check"}) {
    std::string file = files + "/nemo/actions/snapglyph-" + id + ".nemo_action";
    for (const char* key : {"Name", "Name[de]", "Name[fr]", "Exec", "Selection", "Extensions"})
      EXPECT_NE(keyOf(file, "Nemo Action", key), "") << file << " " << key;
  }
  EXPECT_EQ(keyOf(files + "/nemo/actions/snapglyph-refresh.nemo_action", "Nemo Action", "Name[de]"),
            "Seitensymbol aktualisieren");

  // Nautilus's: Python that compiles, with the labels by language.
  std::string extension = files + "/nautilus-python/extensions";
  ProgramResult labels = runProgram(
      {"/usr/bin/python3", "-c",
       "import sys; sys.path.insert(0, sys.argv[1]); import snapglyph_actions as m\n"
       "print(m.label('refresh', m.language({'LANG': 'fr_FR.UTF-8'})), m.label('make', 'de'),"
       " m.label('watch', 'xx'), m.is_link_file('/a/B.URL'), m.is_link_file('/a/b.txt'))",
       extension});
  EXPECT_EQ(labels.exitStatus, 0) << labels.err;
  EXPECT_EQ(labels.out,
            "Actualiser l\u2019ic\u00f4ne de page Seitensymbole erstellen "
            "Watch for new links True False\n");
}

// The same files, quoted each family's way, reach snapglyph-action as the
// same arguments, and the icons are set.
TEST_F(FileManagerActions, EveryFileManagersCommandLineSetsTheIconsOfHostileNames) {
  if (std::string why = whyBuildIsNotUsersOwn(); !why.empty())
    GTEST_SKIP() << "registering needs a build folder of the user's own: " << why;
  std::string folder = dir / "Links 'q' $HOME";
  std::filesystem::create_directories(folder);
  const std::vector<std::string> names = {"a b.webloc", "it's \"quoted\".url", "$(touch x).desktop",
                                          "new\nline.webloc", "\xff\xfe latin.webloc"};
  std::vector<std::string> paths;
  std::string url = server.url("/");
  for (const std::string& name : names) {
    std::string path = folder + "/" + name;
    if (name.ends_with(".url"))
      writeTextFile(path, "[InternetShortcut]\r\nURL=" + url + "\r\n");
    else if (name.ends_with(".desktop"))
      writeTextFile(path, "[Desktop Entry]\nType=Link\nName=x\nURL=" + url + "\n");
    else
      writeWebloc(path, url);
    paths.push_back(path);
  }
  std::string home = dir / "home";
  ProgramResult installed = installForUser(home);
  ASSERT_EQ(installed.exitStatus, 0) << installed.err;
  std::string share = home + "/share";
  std::string uca = readTextFile(home + "/config/Thunar/uca.xml");
  // Dolphin runs a service menu of the user's only when it is executable.
  struct stat info {};
  ASSERT_EQ(::stat((share + "/kio/servicemenus/snapglyph-links.desktop").c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);

  // Refresh on the files, Make on the folder: every family's expansion.
  std::map<std::string, std::vector<std::string>> refresh, make;
  refresh["Nemo"] = expandedAsGlibDoes(
      keyOf(share + "/nemo/actions/snapglyph-refresh.nemo_action", "Nemo Action", "Exec"), paths,
      "%F");
  make["Nemo"] = expandedAsGlibDoes(
      keyOf(share + "/nemo/actions/snapglyph-make.nemo_action", "Nemo Action", "Exec"), {folder},
      "%F");
  refresh["Caja, PCManFM"] =
      expandedAsGlibDoes(keyOf(share + "/file-manager/actions/snapglyph-refresh.desktop",
                               "X-Action-Profile selection", "Exec"),
                         paths, "%F");
  make["Caja, PCManFM"] =
      expandedAsGlibDoes(keyOf(share + "/file-manager/actions/snapglyph-make.desktop",
                               "X-Action-Profile selection", "Exec"),
                         {folder}, "%F");
  refresh["Thunar"] = expandedAsGlibDoes(thunarCommandOf(uca, "snapglyph-refresh"), paths, "%F");
  make["Thunar"] = expandedAsGlibDoes(thunarCommandOf(uca, "snapglyph-make"), {folder}, "%f");
  refresh["Dolphin"] = expandedAsKdeDoes(
      keyOf(share + "/kio/servicemenus/snapglyph-links.desktop", "Desktop Action refresh", "Exec"),
      paths);
  make["Dolphin"] = expandedAsKdeDoes(
      keyOf(share + "/kio/servicemenus/snapglyph-folders.desktop", "Desktop Action make", "Exec"),
      {folder});
  // Nautilus's extension runs the program itself, SNAPGLYPH_NOTIFY=1 in its environment.
  std::string nautilus = share + "/nautilus-python/extensions";
  const std::vector<std::string> viaEnv = {"env", "SNAPGLYPH_NOTIFY=1"};
  refresh["Nautilus"] = viaEnv;
  for (const std::string& word : commandOfNautilusExtension(nautilus, "refresh", paths))
    refresh["Nautilus"].push_back(word);
  make["Nautilus"] = viaEnv;
  for (const std::string& word : commandOfNautilusExtension(nautilus, "make", {folder}))
    make["Nautilus"].push_back(word);

  std::vector<std::string> expected = {"env", "SNAPGLYPH_NOTIFY=1", actionProgram(), "refresh"};
  expected.insert(expected.end(), paths.begin(), paths.end());
  for (const auto& [family, argv] : refresh) EXPECT_EQ(argv, expected) << family;
  std::vector<std::string> expectedMake = {"env", "SNAPGLYPH_NOTIFY=1", actionProgram(), "make",
                                           folder};
  for (const auto& [family, argv] : make) EXPECT_EQ(argv, expectedMake) << family;

  // Run as the file managers run them: the program found on PATH, no shell;
  // no notification service on this bus, so the summary is printed.
  for (auto* argv : {&make["Nemo"], &refresh["Dolphin"]}) {
    gchar* found = g_find_program_in_path(argv->front().c_str());
    ASSERT_TRUE(found);
    argv->front() = found;
    g_free(found);
  }
  ProgramOptions o = options();
  ProgramResult made = runProgram(make["Nemo"], o);
  EXPECT_EQ(made.exitStatus, 0) << made.out << made.err;
  EXPECT_EQ(made.out, "5 page icons set\n");
  for (const std::string& path : paths) {
    auto icon = customIconByGio(path);
    ASSERT_TRUE(icon) << path;
    expectPageAndFavicon(*icon, PAGE_GREEN, std::nullopt);
  }
  ProgramResult refreshed = runProgram(refresh["Dolphin"], o);
  EXPECT_EQ(refreshed.exitStatus, 0) << refreshed.out << refreshed.err;
  EXPECT_EQ(refreshed.out, "5 page icons set\n");
  EXPECT_FALSE(platform::fileExistsAtPath(folder + "/x")) << "a name was run as a command";
  EXPECT_FALSE(platform::fileExistsAtPath("x"));
}

// A run started by an action ends with one notice naming what failed; on a
// terminal, or without the setting, it prints instead.
TEST_F(FileManagerActions, TheRunEndsWithANoticeNamingWhatFailed) {
  PrivateSessionBus bus(dir / "bus");
  ASSERT_NE(bus.address(), "");
  NotificationService service(bus.address());
  ASSERT_TRUE(service.ready());
  std::string url = server.url("/");
  writeWebloc(dir / "good.webloc", url);
  writeWebloc(dir / "<i>also good.webloc", url);
  writeWebloc(dir / "bad.webloc", "http://127.0.0.1:9/");  // nothing listens there
  // A login the run does not give: said on standard output without the
  // file's name, so only the run's report can tell whose failure it is.
  writeWebloc(dir / "locked.webloc", server.url("/locked"));
  Env env = bus.environment();
  env["XDG_STATE_HOME"] = dir / "state";
  env["SNAPGLYPH_NOTIFY"] = "1";
  ProgramOptions o = options(env);
  std::vector<std::string> argv = {actionProgram(),     "refresh",
                                   dir / "good.webloc", dir / "<i>also good.webloc",
                                   dir / "bad.webloc",  dir / "locked.webloc",
                                   dir / "gone.webloc"};
  ProgramResult run = runProgram(argv, o);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  auto notices = service.notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].appName, "snapGlyph");
  EXPECT_EQ(notices[0].summary, "2 page icons set, 3 failed");
  std::string log = dir / "state/snapGlyph/actions.log";
  EXPECT_EQ(notices[0].body.rfind("bad.webloc: ", 0), 0u) << notices[0].body;
  EXPECT_NE(notices[0].body.find("\nlocked.webloc: Server requests authentication."),
            std::string::npos)
      << notices[0].body;
  EXPECT_NE(notices[0].body.find("\ngone.webloc: Error: provided path does not exist"),
            std::string::npos)
      << notices[0].body;
  EXPECT_NE(notices[0].body.find("\nDetails: " + log), std::string::npos) << notices[0].body;
  // The log holds what the runs printed, for the user alone.
  EXPECT_NE(readTextFile(log).find(" -> FAIL: " + dir / "bad.webloc"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A name is shown as it is, not read as markup.
  ProgramResult one = runProgram({actionProgram(), "refresh", dir / "<i>also good.webloc"}, o);
  EXPECT_EQ(one.exitStatus, 0) << one.err;
  notices = service.notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].summary, "1 page icon set");
  EXPECT_EQ(notices[1].body, "");
  // Its icon is the page icon just made.
  EXPECT_NE(notices[1].icon.find("/snapGlyph/icons/"), std::string::npos) << notices[1].icon;

  // On a terminal: the text, no notice.
  env["SNAPGLYPH_PAGE_TIMEOUT"] = "30";
  TerminalProgram terminal({actionProgram(), "refresh", dir / "bad.webloc"}, env);
  EXPECT_EQ(terminal.wait(120), 1);
  EXPECT_NE(terminal.transcript().find("0 page icons set, 1 failed"), std::string::npos)
      << terminal.transcript();
  EXPECT_NE(terminal.transcript().find("bad.webloc: "), std::string::npos);
  // Without the setting: the text, no notice.
  o.env.erase("SNAPGLYPH_NOTIFY");
  o.env["SNAPGLYPH_NOTIFY"] = std::nullopt;
  ProgramResult plain = runProgram({actionProgram(), "refresh", dir / "good.webloc"}, o);
  EXPECT_EQ(plain.out, "1 page icon set\n");
  EXPECT_EQ(service.notices().size(), 2u);
}

// "Check links": a link whose page icon is fresh costs a request, not a
// page load, while its server says it is there; the dead ones get their
// marks (their pages loaded to draw them), an icon someone else set is
// named but kept, and the notice names the dead links by cause.
TEST_F(FileManagerActions, CheckLinksFindsTheDeadOnesLoadingOnlyWhatItMust) {
  std::string folder = dir / "links";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  writeWebloc(folder + "/steady.webloc", server.url("/steady"));
  writeWebloc(folder + "/changing.webloc", server.url("/changing"));
  writeWebloc(folder + "/theirs.webloc", server.url("/changing"));
  writeWebloc(folder + "/nowhere.webloc",
              "http://127.0.0.1:" + std::to_string(refusingPort()) + "/");
  ASSERT_EQ(snapGlyph({folder}).exitStatus, 0);
  // An icon of the user's own on one of them.
  std::string own = dir / "own.png";
  ASSERT_TRUE(platform::writeFileAtomically(own, solidPng(64, 64, 0, 0, 255), nullptr, 0600));
  ASSERT_EQ(runProgram({"/usr/bin/gio", "set", folder + "/theirs.webloc", "metadata::custom-icon",
                        "file://" + own})
                .exitStatus,
            0);
  gone = true;
  pageLoads = 0;
  Env env = options().env;
  env["XDG_STATE_HOME"] = dir / "state";
  ProgramOptions o = options(env);
  ProgramResult run = runProgram({actionProgram(), "check", folder}, o);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  std::string log = dir / "state/snapGlyph/actions.log";
  EXPECT_EQ(run.out,
            "3 dead links among 4\nnot found (404): changing.webloc, theirs.webloc\n"
            "refused: nowhere.webloc\nDetails: " +
                log + "\n");
  // Only the page found dead was loaded (to draw its mark): nowhere.webloc
  // had no icon and its page failed at once; steady.webloc was asked only.
  EXPECT_EQ(pageLoads, 1);
  EXPECT_EQ(
      metadataByGio(folder + "/steady.webloc", "snapglyph-link-check").rfind("alive\t\t200\t", 0),
      0u);
  for (const char* marked : {"changing.webloc", "nowhere.webloc"}) {
    auto icon = customIconByGio(folder + "/" + marked);
    ASSERT_TRUE(icon) << marked;
    EXPECT_TRUE(colourNear(icon->pixelAt(84, 416), {204, 18, 18, 255}, 40)) << marked;
  }
  EXPECT_EQ(customIconUriByGio(folder + "/theirs.webloc"), "file://" + own);
  EXPECT_EQ(metadataByGio(folder + "/theirs.webloc", "snapglyph-link-check")
                .rfind("dead\tnot-found\t404\t", 0),
            0u);
}

// Thunar's uca.xml: the system's actions and the user's kept, ours added
// once however often it is done, and taken out again to the byte.
TEST_F(FileManagerActions, ThunarsActionsFileKeepsTheUsersOwn) {
  if (std::string why = whyBuildIsNotUsersOwn(); !why.empty())
    GTEST_SKIP() << "registering needs a build folder of the user's own: " << why;
  std::string home = dir / "home";
  std::string system = dir / "system-config";
  std::filesystem::create_directories(system + "/Thunar");
  const std::string systemActions =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n"
      "\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal Here</name>\n"
      "\t<unique-id>1-1</unique-id>\n\t<command>exo-open --working-directory %f</command>\n"
      "\t<patterns>*</patterns>\n\t<directories/>\n</action>\n</actions>\n";
  writeTextFile(system + "/Thunar/uca.xml", systemActions);
  Env env = {{"XDG_CONFIG_DIRS", system}};
  ASSERT_EQ(installForUser(home, env).exitStatus, 0);
  std::string user = home + "/config/Thunar/uca.xml";
  std::string first = readTextFile(user);
  EXPECT_EQ(first.rfind(systemActions.substr(0, systemActions.rfind("</actions>")), 0), 0u)
      << first;
  for (const char* id : {"refresh", "make", "watch", "check"})
    EXPECT_NE(first.find(std::string("<unique-id>snapglyph-") + id + "</unique-id>"),
              std::string::npos);
  EXPECT_NE(first.find("<name xml:lang=\"fr\">Surveiller les nouveaux liens</name>"),
            std::string::npos);

  // The user adds an action of theirs; done again, ours are still there once.
  std::string withUsers = first;
  withUsers.insert(withUsers.rfind("</actions>"),
                   "<action><name>Mine &amp; only</name><unique-id>2-2</unique-id>"
                   "<command>true %F</command><patterns>*</patterns><other-files/></action>\n");
  writeTextFile(user, withUsers);
  ASSERT_EQ(installForUser(home, env).exitStatus, 0);
  std::string second = readTextFile(user);
  EXPECT_NE(second.find("<name>Mine &amp; only</name>"), std::string::npos);
  size_t count = 0;
  for (size_t at = second.find("snapglyph-refresh"); at != std::string::npos;
       at = second.find("snapglyph-refresh", at + 1))
    ++count;
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(installForUser(home, env).exitStatus, 0);
  EXPECT_EQ(readTextFile(user), second);

  // Taken out: the user's file without ours, byte for byte.
  ProgramOptions o;
  o.env = {{"XDG_CONFIG_HOME", home + "/config"}, {"XDG_DATA_HOME", home + "/share"}};
  ProgramResult removed = runProgram({actionProgram(), "--uninstall-for-user"}, o);
  ASSERT_EQ(removed.exitStatus, 0) << removed.err;
  std::string expected = withUsers;
  size_t ours = expected.find("<action>\n\t<icon>view-refresh");
  size_t end = expected.find("<action><name>Mine");
  expected.erase(ours, end - ours);
  EXPECT_EQ(readTextFile(user), expected);
  EXPECT_FALSE(
      platform::fileExistsAtPath(home + "/share/nemo/actions/snapglyph-refresh.nemo_action"));
  EXPECT_FALSE(
      platform::fileExistsAtPath(home + "/share/nautilus-python/extensions/snapglyph_actions.py"));
}

// From a folder every user may write to nothing is registered: the file
// managers would run a program there that anyone could replace once the
// build is gone. Taken out again, nothing of ours is left: not the
// thumbnailer nor the file type, nor a Thunar file the user did not have
// (it would hide later changes of the system's copy).
TEST_F(FileManagerActions, RegistrationKeepsToTheUsersOwnPathsAndIsTakenOutWhole) {
  std::string home = dir / "home";
  std::string open = dir / "open-to-all";
  std::filesystem::create_directories(open);
  ::chmod(open.c_str(), 0777);
  for (const char* program : {"snapglyph-action", "snapglyph-thumbnailer"})
    std::filesystem::copy_file(buildFolder() + "/" + program, open + "/" + program);
  ProgramOptions o = inHomeOfItsOwn(home);
  ProgramResult refused = runProgram({open + "/snapglyph-action", "--install-for-user"}, o);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find("may be written to by every user"), std::string::npos) << refused.err;
  EXPECT_FALSE(platform::fileExistsAtPath(home));

  if (std::string why = whyBuildIsNotUsersOwn(); !why.empty())
    GTEST_SKIP() << "registering needs a build folder of the user's own: " << why;
  ProgramResult installed = installForUser(home);
  ASSERT_EQ(installed.exitStatus, 0) << installed.err;
  const std::vector<std::string> ours = {
      home + "/config/Thunar/uca.xml", home + "/share/thumbnailers/snapglyph.thumbnailer",
      home + "/share/mime/packages/snapglyph.xml",
      home + "/share/nemo/actions/snapglyph-refresh.nemo_action"};
  for (const std::string& path : ours) EXPECT_TRUE(platform::fileExistsAtPath(path)) << path;
  ProgramResult removed = runProgram({actionProgram(), "--uninstall-for-user"}, o);
  ASSERT_EQ(removed.exitStatus, 0) << removed.err;
  for (const std::string& path : ours) EXPECT_FALSE(platform::fileExistsAtPath(path)) << path;
}

// From a terminal, with paths relative to the working folder: each path is
// taken as the shell means it, and what failed is named by its file.
TEST_F(FileManagerActions, RelativePathsAreTakenFromTheWorkingFolder) {
  std::filesystem::create_directories(dir / "L");
  writeWebloc(dir / "L/bad.webloc", "http://127.0.0.1:9/");  // nothing listens there
  std::filesystem::create_directories(dir / "bin");
  writeTextFile(dir / "bin/systemctl", "#!/bin/sh\nexit 0\n");  // the user manager, standing in
  ::chmod((dir / "bin/systemctl").c_str(), 0755);
  ProgramOptions o = options({{"SNAPGLYPH_NOTIFY", std::nullopt},
                              {"XDG_STATE_HOME", dir / "state"},
                              {"HOME", dir / "home"},
                              {"XDG_CONFIG_HOME", dir / "home/.config"},
                              {"PATH", dir / "bin" + ":/usr/bin:/bin"}});
  o.workingDirectory = dir.path();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{"refresh", "L/bad.webloc"}, 1, "0 page icons set, 1 failed\nbad.webloc: "},
      {{"make", "L"}, 1, "0 page icons set, 1 failed\nbad.webloc: "},
      {{"watch", "L"}, 0, "Watching L for new links\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> argv = {actionProgram()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProgramResult r = runProgram(argv, o);
    EXPECT_EQ(r.exitStatus, c.status) << r.out << r.err;
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("L/bad.webloc"), std::string::npos) << r.out;
  }
  EXPECT_EQ(runProgram(snapGlyphCommand({"-w"}), o).out, dir / "L" + "\n");
}

// A program whose path holds a "%" (a build folder named "100%f"): every
// file manager would read it as a field code, so the actions name a link to
// it, which goes again with the rest.
TEST_F(FileManagerActions, AProgramWhosePathHoldsAPercentSignIsNamedByALink) {
  if (std::string why = whyBuildIsNotUsersOwn(); !why.empty())
    GTEST_SKIP() << "registering needs a build folder of the user's own: " << why;
  std::string folder = buildFolder() + "/percent-100%f";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(actionProgram(), folder + "/snapglyph-action");
  std::string home = dir / "home";
  ProgramOptions o = inHomeOfItsOwn(home);
  ProgramResult installed = runProgram({folder + "/snapglyph-action", "--install-for-user"}, o);
  ASSERT_EQ(installed.exitStatus, 0) << installed.err;
  std::string link = home + "/share/snapGlyph/bin/snapglyph-action";
  EXPECT_EQ(std::filesystem::read_symlink(link), folder + "/snapglyph-action");
  for (const std::string& file :
       {home + "/config/Thunar/uca.xml", home + "/share/nemo/actions/snapglyph-refresh.nemo_action",
        home + "/share/file-manager/actions/snapglyph-refresh.desktop",
        home + "/share/kio/servicemenus/snapglyph-links.desktop"}) {
    std::string text = readTextFile(file);
    EXPECT_NE(text.find(link), std::string::npos) << file;
    EXPECT_EQ(text.find("100%f"), std::string::npos) << file;
  }
  ProgramResult removed = runProgram({folder + "/snapglyph-action", "--uninstall-for-user"}, o);
  EXPECT_EQ(removed.exitStatus, 0) << removed.err;
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  std::filesystem::remove_all(folder);
}

// The icons as users see them: each file manager, at its default settings, on
// a virtual screen (Xvfb) with a session bus and home of the test's own,
// shows the icons of three .webloc files whose pages are red (counted as red
// pixels on a screenshot), and of one link file of each other kind (a binary
// .webloc, a desktop-entry link as Dolphin writes it, an Internet Shortcut
// as Windows writes it), each with a page of a colour of its own. The icons
// come from a real run of the tool.
#include <gtest/gtest.h>

#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <thread>

#include "platform/image/image.h"
#include "platform/system/file_system.h"
#include "support/eventually.h"
#include "support/private_bus.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// A red page, percent-encoded so it needs no escaping in the XML file.
const char* const RED_PAGE =
    "data:text/html,%3Cbody%20style=%22background:rgb(255,0,0)%22%3E%3C/body%3E";
const char* const GREEN_PAGE =
    "data:text/html,%3Cbody%20style=%22background:rgb(0,200,0)%22%3E%3C/body%3E";
const char* const BLUE_PAGE =
    "data:text/html,%3Cbody%20style=%22background:rgb(0,0,255)%22%3E%3C/body%3E";

// Pixels of the three page colours on a screenshot.
struct ColourCounts {
  int red = 0, green = 0, blue = 0;
};

class FileManagers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!installed("Xvfb") || !installed("import")) GTEST_SKIP();
    adoptOrphans();
    for (const char* name : {"home", "cache", "config", "runtime", "links", "kinds"})
      std::filesystem::create_directories(dir / name);
    ::chmod((dir / "runtime").c_str(), 0700);
    env["HOME"] = dir / "home";
    env["XDG_CACHE_HOME"] = dir / "cache";
    env["XDG_CONFIG_HOME"] = dir / "config";
    env["XDG_RUNTIME_DIR"] = dir / "runtime";
    // As from the build folder: the tool registers its thumbnailer for the user.
    env["XDG_DATA_DIRS"] = "/usr/local/share:/usr/share";
    // The services the bus starts (the metadata store, tumbler) see the same
    // home and folders as the file manager.
    bus = std::make_unique<PrivateSessionBus>(dir.path(), env);
    ASSERT_NE(bus->address(), "");
    for (const auto& [name, value] : bus->environment()) env[name] = value;
    for (const char* name : {"a", "b", "c"})
      writeWebloc(dir / ("links/" + std::string(name) + ".webloc"), RED_PAGE);
    ProgramOptions options;
    options.env = env;
    ProgramResult binary = runProgram(
        {"/usr/bin/python3", "-c",
         "import plistlib,sys; open(sys.argv[1],'wb').write(plistlib.dumps({'URL': sys.argv[2]},"
         " fmt=plistlib.FMT_BINARY))",
         dir / "kinds/binary.webloc", RED_PAGE});
    ASSERT_EQ(binary.exitStatus, 0) << binary.err;
    writeTextFile(dir / "kinds/dolphin.desktop",
                  std::string("[Desktop Entry]\nIcon=text-html\nName=Green\nType=Link\nURL[$e]=") +
                      GREEN_PAGE + "\n");
    writeTextFile(dir / "kinds/windows.url",
                  std::string("\xEF\xBB\xBF[InternetShortcut]\r\nURL=") + BLUE_PAGE + "\r\n");
    for (const char* folder : {"links", "kinds"}) {
      ProgramResult run = runSnapGlyph({"-ni", dir / folder}, options);
      ASSERT_EQ(run.exitStatus, 0) << run.err;
      ASSERT_EQ(run.err, "");
    }
    // A build under a folder every user may write to (a clone in /tmp) is
    // not registered by the run itself; the documented command does it.
    std::string thumbnailer =
        std::filesystem::path(snapGlyphBinary()).parent_path() / "snapglyph-thumbnailer";
    ProgramResult registered = runProgram({thumbnailer, "--register-for-user"}, options);
    ASSERT_EQ(registered.exitStatus, 0) << registered.err;
  }

  void TearDown() override {
    if (screen) screen->terminate();
    bus.reset();
    // What the file managers left running (KDE's and Xfce's helpers detach
    // from their starters) was adopted by this process: it ends here.
    for (pid_t left : childProcesses()) {
      ::kill(left, SIGKILL);
      ::waitpid(left, nullptr, 0);
    }
  }

  // Starts Xvfb on a display it picks itself (it writes the number to a
  // pipe once it accepts clients); DISPLAY goes into env.
  void startScreen() {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);  // inherited by Xvfb: no close-on-exec
    screen = std::make_unique<RunningProgram>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]), "-screen",
                                 "0", "1280x800x24", "-nolisten", "tcp"},
        ProgramOptions{});
    ::close(ready[1]);
    std::string number;
    char c;
    while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display = ":" + number;
    env["DISPLAY"] = display;
  }

  // Pixels of the page colours on the screen now.
  ColourCounts colourPixels() {
    std::string shot = dir / "shot.png";
    ProgramOptions options;
    options.env = env;
    ColourCounts counts;
    if (runProgram({"/usr/bin/import", "-display", display, "-window", "root", shot}, options)
            .exitStatus != 0)
      return counts;
    auto bytes = platform::readFileLimited(shot, 64 << 20);
    auto image = bytes ? platform::Image::decode(*bytes) : std::nullopt;
    if (!image) return counts;
    for (int y = 0; y < image->height(); ++y)
      for (int x = 0; x < image->width(); ++x) {
        platform::Rgba p = image->pixelAt(x, y);
        counts.red += p.r > 220 && p.g < 50 && p.b < 50;
        counts.green += p.r < 50 && p.g > 170 && p.b < 50;
        counts.blue += p.r < 50 && p.g < 50 && p.b > 220;
      }
    return counts;
  }

  // Opens the folder in the file manager and waits until enough() holds for
  // what it shows; the most seen of each colour. A file manager that has
  // drawn nothing after 30 s is started again, `starts` times at most: on 2
  // busy cores Nautilus now and then sits at "Loading..." for good
  // (measured: 2 runs in 7, the folder never listed), and a new start lists it.
  template <typename Enough>
  ColourCounts shown(const std::vector<std::string>& command, const std::string& folder,
                     Enough enough, int starts = 4) {
    std::vector<std::string> argv = command;
    argv.push_back(dir / folder);
    ProgramOptions options;
    options.env = env;
    ColourCounts best;
    for (int start = 0; start < starts && !enough(best); ++start) {
      RunningProgram fileManager(argv, options);
      eventually(
          [&] {
            ColourCounts now = colourPixels();
            best = {std::max(best.red, now.red), std::max(best.green, now.green),
                    std::max(best.blue, now.blue)};
            return enough(best);
          },
          std::chrono::seconds(30), std::chrono::milliseconds(500));
    }
    return best;
  }
  // The three red .webloc icons: the most red pixels seen.
  int shownRed(const std::vector<std::string>& command, int starts = 4) {
    return shown(
               command, "links", [](const ColourCounts& c) { return c.red >= ENOUGH; }, starts)
        .red;
  }
  // The icon of each other kind of link file, each a colour of its own.
  void expectEveryKindShown(const std::vector<std::string>& command, int starts = 4) {
    ColourCounts seen = shown(
        command, "kinds",
        [](const ColourCounts& c) {
          return c.red >= ONE_ICON && c.green >= ONE_ICON && c.blue >= ONE_ICON;
        },
        starts);
    EXPECT_GE(seen.red, ONE_ICON) << "the binary .webloc";
    EXPECT_GE(seen.green, ONE_ICON) << "the .desktop link";
    EXPECT_GE(seen.blue, ONE_ICON) << "the .url shortcut";
  }

  bool installed(const std::string& program) {
    if (platform::fileExistsAtPath("/usr/bin/" + program)) return true;
    std::cout << "[ SKIPPED  ] " << program << " is not installed (scripts/install-deps)\n";
    return false;
  }

  // An icon's page square: a few hundred pixels at least; three of them.
  static constexpr int ONE_ICON = 400;
  static constexpr int ENOUGH = 3 * ONE_ICON;

  TempDir dir;
  std::unique_ptr<PrivateSessionBus> bus;
  std::map<std::string, std::optional<std::string>> env;
  std::unique_ptr<RunningProgram> screen;
  std::string display;
};

}  // namespace

// Thunar reads only the thumbnail cache (normal/ at its default zoom) and
// asks tumbler for every file it shows, the first ones several times at once.
// Tumbler makes an entry anew unless its Thumb::MTime has the microseconds;
// those parallel remakes lost the first file's entry, which Thunar then showed
// generic. Every start shows every icon: Thunar is started once per run.
TEST_F(FileManagers, ThunarWithTumblerShowsTheIconsRunAfterRun) {
  if (!installed("thunar")) GTEST_SKIP();
  startScreen();
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    EXPECT_GE(shownRed({"/usr/bin/thunar"}, 1), ENOUGH);
    expectEveryKindShown({"/usr/bin/thunar"}, 1);
  }
  // Tumbler found every entry up to date: all are there, each the tool's icon.
  for (const char* name : {"a", "b", "c"}) {
    gchar* uri = g_filename_to_uri((dir / ("links/" + std::string(name) + ".webloc")).c_str(),
                                   nullptr, nullptr);
    gchar* md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, uri, -1);
    for (const char* size : {"normal", "large", "x-large"}) {
      std::string entry = dir / "cache/thumbnails/" + size + "/" + md5 + ".png";
      if (!platform::fileExistsAtPath(entry)) {
        ADD_FAILURE() << "missing: " << name << " " << size;
        continue;
      }
      auto bytes = platform::readFileLimited(entry, 1 << 20);
      auto image = bytes ? platform::Image::decode(*bytes) : std::nullopt;
      ASSERT_TRUE(image) << name << " " << size;
      // The middle of the icon is the red page.
      platform::Rgba middle = image->pixelAt(image->width() / 2, image->height() / 2);
      EXPECT_TRUE(middle.r > 220 && middle.g < 50 && middle.b < 50) << name << " " << size;
    }
    g_free(md5);
    g_free(uri);
  }
}

// PCManFM reads the thumbnail cache; Nemo, Caja and Nautilus the custom icon.
class EachFileManager : public FileManagers, public ::testing::WithParamInterface<const char*> {};

TEST_P(EachFileManager, ShowsTheIcons) {
  if (!installed(GetParam())) GTEST_SKIP();
  startScreen();
  EXPECT_GE(shownRed({std::string("/usr/bin/") + GetParam()}), ENOUGH);
  expectEveryKindShown({std::string("/usr/bin/") + GetParam()});
}

INSTANTIATE_TEST_SUITE_P(FileManagers, EachFileManager,
                         ::testing::Values("pcmanfm", "nemo", "caja", "nautilus"),
                         [](const auto& info) { return std::string(info.param); });

// Dolphin reads neither custom icons nor tumbler's thumbnailers: it asks the
// preview plugin that claims the file's type (ours, from the build folder),
// also when the thumbnail cache has no entries (removed here).
TEST_F(FileManagers, DolphinShowsTheIconsThroughThePreviewPlugin) {
  if (!installed("dolphin")) GTEST_SKIP();
  std::string build = std::filesystem::path(snapGlyphBinary()).parent_path().string();
  if (!platform::fileExistsAtPath(build + "/plugins/kf5/thumbcreator/snapglyphthumbnail.so")) {
    std::cout << "[ SKIPPED  ] the preview plugin was not built (no KDE Frameworks)\n";
    GTEST_SKIP();
  }
  std::filesystem::remove_all(dir / "cache/thumbnails");
  env["QT_PLUGIN_PATH"] = build + "/plugins";
  env["PATH"] = build + ":/usr/bin:/bin";
  startScreen();
  EXPECT_GE(shownRed({"/usr/bin/dolphin"}), ENOUGH);
  expectEveryKindShown({"/usr/bin/dolphin"});
}

// A refresh while the folder is open: Nemo shows the file's red page icon,
// the page turns blue, the icon is made again, and the window shows the new
// one (not the image it keeps for the icon's old address).
TEST_F(FileManagers, NemoShowsARefreshedIconOfAFileItShows) {
  if (!installed("nemo") || !installed("xdotool")) GTEST_SKIP();
  std::filesystem::create_directories(dir / "refresh");
  std::string html = dir / "refresh/page.html", link = dir / "refresh/page.webloc";
  writeTextFile(html, "<body style=\"background:rgb(255,0,0)\"></body>");
  writeWebloc(link, "file://" + html);
  ProgramOptions options;
  options.env = env;
  options.env["SNAPGLYPH_ALLOW_FILE_URLS"] = "1";
  ASSERT_EQ(runProgram({snapGlyphBinary(), "-ni", link}, options).exitStatus, 0);
  startScreen();
  options.env["DISPLAY"] = env["DISPLAY"];
  RunningProgram nemo({"/usr/bin/nemo", dir / "refresh"}, options);
  auto waitFor = [&](int ColourCounts::*colour) {
    int seen = 0;
    eventually(
        [&] {
          seen = colourPixels().*colour;
          return seen >= ONE_ICON;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(500));
    return seen;
  };
  ASSERT_GE(waitFor(&ColourCounts::red), ONE_ICON) << "the first icon is not shown";
  writeTextFile(html, "<body style=\"background:rgb(0,0,255)\"></body>");
  ProgramResult again = runProgram({snapGlyphBinary(), "-ni", "-f", link}, options);
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_GE(waitFor(&ColourCounts::blue), ONE_ICON) << "the refreshed icon is not shown";
}

// A user's right-click: Nemo opened on a link file without an icon, its
// context menu opened on it, "Refresh page icon" chosen (found by its label
// through the accessibility bus), and the page icon appears in the window.
TEST_F(FileManagers, NemosRefreshActionShowsThePageIcon) {
  if (!installed("nemo") || !installed("xdotool")) GTEST_SKIP();
  if (std::string why = whyBuildIsNotUsersOwn(); !why.empty())
    GTEST_SKIP() << "registering needs a build folder of the user's own: " << why;
  std::string build = std::filesystem::path(snapGlyphBinary()).parent_path().string();
  std::filesystem::create_directories(dir / "fresh");
  writeWebloc(dir / "fresh/page.webloc", RED_PAGE);
  ProgramOptions options;
  options.env = env;
  ProgramResult installed =
      runProgram({build + "/snapglyph-action", "--install-for-user"}, options);
  ASSERT_EQ(installed.exitStatus, 0) << installed.err;
  startScreen();
  options.env = env;
  RunningProgram nemo({"/usr/bin/nemo", dir / "fresh"}, options);
  ProgramOptions bounded = options;
  bounded.timeoutSeconds = 60;
  ASSERT_EQ(runProgram({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--class", "nemo"},
                       bounded)
                .exitStatus,
            0);
  EXPECT_EQ(colourPixels().red, 0) << "the file had an icon already";
  // No window manager: the keys go to the window under the pointer. The
  // file is selected and its context menu opened, again if the menu that
  // opened was the folder's.
  ASSERT_EQ(runProgram({"/usr/bin/xdotool", "mousemove", "400", "300"}, bounded).exitStatus, 0);
  ProgramResult chosen = runProgram({SNAPGLYPH_SOURCE_DIR "/tests/e2e/choose_menu_item.py", "nemo",
                                     "Refresh page icon", "30", "ctrl+a", "shift+F10"},
                                    bounded);
  ASSERT_EQ(chosen.exitStatus, 0) << chosen.err;
  int red = 0;
  eventually(
      [&] {
        red = colourPixels().red;
        return red >= ONE_ICON;
      },
      std::chrono::seconds(60), std::chrono::milliseconds(500));
  // What the action did, and what the file's metadata says, when the window
  // shows no icon.
  EXPECT_GE(red, ONE_ICON) << "action log:\n"
                           << readTextFile(dir / "home/.local/state/snapGlyph/actions.log")
                           << "\nmetadata:\n"
                           << runProgram({"/usr/bin/gio", "info", "-a", "metadata::*",
                                          dir / "fresh/page.webloc"},
                                         options)
                                  .out;
}

// snapglyph-thumbnailer, run as a thumbnailer service runs it, and the user
// registration of it and of the .webloc file type.
#include <gtest/gtest.h>

#include <glib.h>

#include <sys/stat.h>

#include <filesystem>

#include "iconify/webloc_file.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/system/file_system.h"
#include "support/icon_check.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

std::string thumbnailer() {
  return std::filesystem::path(snapGlyphBinary()).parent_path().string() + "/snapglyph-thumbnailer";
}

std::string uriOf(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri;
  g_free(uri);
  return out;
}

}  // namespace

TEST(Thumbnailer, WritesTheStoredIconOnlyForTheFileItWasMadeFor) {
  TempDir dir;
  std::string file = dir / "a page é.webloc", other = dir / "other.webloc";
  writeWebloc(file, "http://a.test/");
  writeWebloc(other, "http://b.test/");
  auto icon = platform::Image::create(512, 512);
  icon->fill({200, 30, 30, 255});
  base::ErrorValue error;
  ASSERT_TRUE(platform::setCustomIcon(*icon, file, &error)) << error.description;

  std::string out = dir / "thumb.png";
  ProgramResult made = runProgram({thumbnailer(), "-s", "128", uriOf(file), out});
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  auto thumb = platform::Image::decode(readTextFile(out));
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width(), 128);
  EXPECT_TRUE(colourNear(thumb->pixelAt(64, 64), {200, 30, 30, 255}));

  // Another machine's file of the same path is none of ours.
  std::filesystem::remove(out);
  ProgramResult remote = runProgram({thumbnailer(), "-s", "128", "file://elsewhere" + file, out});
  EXPECT_NE(remote.exitStatus, 0);
  EXPECT_NE(remote.err.find("not a local file"), std::string::npos) << remote.err;
  EXPECT_FALSE(platform::fileExistsAtPath(out));
  // No icon of ours, or one made for the file that was there before.
  EXPECT_NE(runProgram({thumbnailer(), "-s", "128", uriOf(other), out}).exitStatus, 0);
  // Thunar asks about every launcher it shows (it claims application/x-desktop).
  writeTextFile(dir / "xterm.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n");
  EXPECT_NE(runProgram({thumbnailer(), "-s", "128", uriOf(dir / "xterm.desktop"), out}).exitStatus,
            0);
  EXPECT_FALSE(platform::fileExistsAtPath(out));
  std::filesystem::remove(file);
  writeWebloc(file, "http://new.test/");
  ProgramResult stale = runProgram({thumbnailer(), "-s", "256", file, out});
  EXPECT_NE(stale.exitStatus, 0);
  EXPECT_NE(stale.err.find("made for another file"), std::string::npos) << stale.err;
  EXPECT_FALSE(platform::fileExistsAtPath(out));
}

// A run from the build folder that set an icon registers the thumbnailer
// and the file type for the user, once, and says so in verbose mode; a run
// that set none registers nothing. A thumbnailer where another user could
// put a program of theirs (under /tmp) is registered only by its own
// command, and -v says why and how.
TEST(Thumbnailer, RegisteredForTheUserAfterIconsFromTheUsersOwnFolderOnly) {
  TempDir dir;
  std::string data = dir / "data", entryFile = dir / "data/thumbnailers/snapglyph.thumbnailer";
  std::string good = dir / "good.webloc", bad = dir / "bad.webloc";
  writeWebloc(good, "http://recorded.test/");
  writeWebloc(bad, "javascript:alert(1)");
  ProgramOptions options;
  options.env = {{"XDG_DATA_HOME", data},
                 {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
                 {"CHROME_PATH", FAKE_BROWSER}};
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-v", bad}, {dir / "nothing-here"}, {}}) {
    ProgramResult r = runSnapGlyph(args, options);
    EXPECT_EQ(r.out.find("register"), std::string::npos) << r.out;
  }
  EXPECT_FALSE(platform::fileExistsAtPath(data + "/thumbnailers"));

  // Copies of the programs under the temporary folder, which every user may write to.
  std::string copies = dir / "build";
  std::filesystem::create_directories(copies);
  for (const std::string& program : {snapGlyphBinary(), thumbnailer()})
    std::filesystem::copy_file(program,
                               copies + "/" + std::filesystem::path(program).filename().string());
  ProgramResult refused = runProgram({copies + "/snapGlyph", "-v", good}, options);
  EXPECT_NE(refused.out.find(" -> done: " + good), std::string::npos) << refused.out << refused.err;
  EXPECT_NE(refused.out.find("snapGlyph did not register its thumbnailer " + copies +
                             "/snapglyph-thumbnailer"),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("may be written to by every user"), std::string::npos);
  EXPECT_NE(refused.out.find(copies + "/snapglyph-thumbnailer --register-for-user"),
            std::string::npos);
  EXPECT_FALSE(platform::fileExistsAtPath(entryFile));

  // Asked explicitly, it is registered there; and removed again.
  ProgramResult asked =
      runProgram({copies + "/snapglyph-thumbnailer", "--register-for-user"}, options);
  EXPECT_EQ(asked.exitStatus, 0);
  EXPECT_NE(readTextFile(entryFile).find("Exec=" + copies + "/snapglyph-thumbnailer -s %s %u %o\n"),
            std::string::npos);
  ProgramResult type =
      runProgram({"/usr/bin/gio", "info", "-a", "standard::content-type", good}, options);
  EXPECT_NE(type.out.find("application/x-webloc"), std::string::npos) << type.out;
  runProgram({copies + "/snapglyph-thumbnailer", "--unregister-for-user"}, options);
  EXPECT_FALSE(platform::fileExistsAtPath(entryFile));
  EXPECT_FALSE(platform::fileExistsAtPath(data + "/mime/packages/snapglyph.xml"));

  // From a folder of the user's own: by itself, once.
  if (std::string why = whyBuildIsNotUsersOwn(); !why.empty())
    GTEST_SKIP() << "registering needs a build folder of the user's own: " << why;
  ProgramResult first = runSnapGlyph({"-v", "-f", good}, options);
  EXPECT_NE(first.out.find("snapGlyph registered the .webloc file type and its thumbnailer"),
            std::string::npos)
      << first.out;
  EXPECT_NE(readTextFile(entryFile).find("Exec=" + thumbnailer() + " -s %s %u %o\n"),
            std::string::npos);
  ProgramResult second = runSnapGlyph({"-v", "-f", good}, options);
  EXPECT_EQ(second.out.find("registered"), std::string::npos) << second.out;

  // Installed system-wide: nothing is written for the user.
  TempDir other;
  options.env["XDG_DATA_HOME"] = other / "data";
  options.env.erase("XDG_DATA_DIRS");  // the test command's, which has the system copy
  runSnapGlyph({"-v", "-f", good}, options);
  EXPECT_FALSE(platform::fileExistsAtPath(other / "data/thumbnailers"));
}

// A build in a folder with a space: the registered command line, split and
// filled in as a thumbnailer service does it, runs the thumbnailer.
TEST(Thumbnailer, TheRegisteredCommandRunsFromAFolderWithASpace) {
  TempDir dir;
  std::string tools = dir / "my tools";
  std::filesystem::create_directories(tools);
  for (const std::string& program : {snapGlyphBinary(), thumbnailer()})
    std::filesystem::copy_file(program,
                               tools + "/" + std::filesystem::path(program).filename().string());
  std::string file = dir / "x.webloc", data = dir / "data";
  writeWebloc(file, "no address");
  ProgramOptions options;
  options.env = {{"XDG_DATA_HOME", data}, {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"}};
  runProgram({tools + "/snapglyph-thumbnailer", "--register-for-user"}, options);
  auto icon = platform::Image::create(512, 512);
  icon->fill({20, 30, 200, 255});
  base::ErrorValue error;
  ASSERT_TRUE(platform::setCustomIcon(*icon, file, &error)) << error.description;

  GKeyFile* entry = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(
      entry, (data + "/thumbnailers/snapglyph.thumbnailer").c_str(), G_KEY_FILE_NONE, nullptr));
  gchar* exec = g_key_file_get_string(entry, "Thumbnailer Entry", "Exec", nullptr);
  gchar* tryExec = g_key_file_get_string(entry, "Thumbnailer Entry", "TryExec", nullptr);
  ASSERT_TRUE(exec && tryExec);
  EXPECT_EQ(std::string(tryExec), tools + "/snapglyph-thumbnailer");
  gchar** argv = nullptr;
  ASSERT_TRUE(g_shell_parse_argv(exec, nullptr, &argv, nullptr)) << exec;
  std::string out = dir / "thumb.png";
  std::vector<std::string> command;
  for (gchar** arg = argv; *arg; ++arg) {
    std::string a = *arg;
    command.push_back(a == "%s" ? "64" : a == "%u" ? uriOf(file) : a == "%o" ? out : a);
  }
  g_strfreev(argv);
  g_free(exec);
  g_free(tryExec);
  g_key_file_free(entry);
  ProgramResult made = runProgram(command);
  EXPECT_EQ(made.exitStatus, 0) << made.err;
  auto thumb = platform::Image::decode(readTextFile(out));
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width(), 64);
}

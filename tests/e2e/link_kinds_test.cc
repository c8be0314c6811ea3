// Every link file a Linux desktop makes, end to end: a binary .webloc,
// desktop-entry links as Dolphin and Nemo write them, Internet Shortcuts as
// Windows writes them (.url and .URL). Launchers, entries with an icon the
// user chose and files that do not parse stay byte for byte.
#include <glib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/desktop/custom_icon_store.h"
#include "platform/system/file_system.h"
#include "support/iconify_fixture.h"

namespace {

class LinkKinds : public IconifyTest {
 protected:
  void SetUp() override {
    IconifyTest::SetUp();
    serve("/", solidPage("rgb(0,160,0)"));
    server.start();
  }
  // A binary property list, as Safari writes .webloc files.
  void writeBinaryWebloc(const std::string& path, const std::string& url) {
    ProgramResult r = runProgram(
        {"/usr/bin/python3", "-c",
         "import plistlib,sys; open(sys.argv[1],'wb').write(plistlib.dumps({'URL': sys.argv[2]},"
         " fmt=plistlib.FMT_BINARY))",
         path, url});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
  }
  std::string dolphinLink(const std::string& url) {
    return "[Desktop Entry]\nIcon=text-html\nName=Example\nName[de]=Beispiel\nType=Link\nURL[$e]=" +
           url + "\n";
  }
  void expectGreenIcon(const std::string& path) {
    auto icon = customIconByGio(path);
    ASSERT_TRUE(icon) << path;
    expectPageAndFavicon(*icon, PAGE_GREEN, std::nullopt);
  }
  // A run on the entry fails with the reason, and the entry stays as it
  // was, with no icon.
  void expectEntryRefused(const std::string& path, const std::string& reason,
                          std::vector<std::string> args = {}) {
    std::string text = readTextFile(path);
    args.push_back(path);
    ProgramResult refused = snapGlyph(args);
    EXPECT_EQ(refused.err,
              " -> FAIL: Cannot set icon: Cannot write Icon= into the desktop entry: " + reason +
                  "\n    " + path + "\n");
    EXPECT_EQ(readTextFile(path), text);
    EXPECT_EQ(customIconUriByGio(path), "");
  }
  std::string iconLineFor(const std::string& path) {
    return "Icon=" + platform::customIconFileForPath(path) + "\n";
  }
};

}  // namespace

TEST_F(LinkKinds, EachKindGetsTheIconWhereFileManagersLookAndTheRestStays) {
  std::string url = server.url("/");
  writeBinaryWebloc(dir / "binary.webloc", url);
  std::string dolphin = dolphinLink(url);
  writeTextFile(dir / "dolphin.desktop", dolphin);
  ::chmod((dir / "dolphin.desktop").c_str(), 0755);  // Thunar trusts executable launchers
  writeTextFile(dir / "windows.URL",
                "\xEF\xBB\xBF[InternetShortcut]\r\nIDList=\r\nURL=" + url + "\r\nIconIndex=0\r\n");
  writeTextFile(dir / "shortcut.url", "[InternetShortcut]\nURL=" + url + "\n");
  // What must stay as it is, without a word.
  const std::map<std::string, std::string> untouched = {
      {"launcher.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\nURL=" + url + "\n"},
      {"chosen.desktop", "[Desktop Entry]\nType=Link\nIcon=firefox\nURL=" + url + "\n"},
      {"broken.url", "[InternetShortcut]\nURL=\n"},
      {"notes.txt", "URL=" + url + "\n"},
  };
  for (const auto& [name, text] : untouched) writeTextFile(dir / name, text);

  ProgramResult r = snapGlyph({"-v", dir.path()});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(countOf(r.out, " -> done: "), 4) << r.out;
  for (const char* name : {"binary.webloc", "dolphin.desktop", "windows.URL", "shortcut.url"})
    expectGreenIcon(dir / name);
  for (const auto& [name, text] : untouched) {
    EXPECT_EQ(readTextFile(dir / name), text) << name;
    EXPECT_EQ(customIconUriByGio(dir / name), "") << name;
    // The entry with an icon of the user's is passed over as one with a
    // custom icon; the others are no link files for a folder run.
    EXPECT_EQ(r.out.find(name) != std::string::npos, name == "chosen.desktop") << name;
  }
  EXPECT_NE(r.out.find("File already has a custom icon: " + dir / "chosen.desktop"),
            std::string::npos);
  // The desktop entry names the stored icon; every other byte, and its mode, stay.
  std::string rewritten = readTextFile(dir / "dolphin.desktop");
  EXPECT_EQ(rewritten, replaceAll(dolphin, "Icon=text-html\n",
                                  iconLineFor(dir / "dolphin.desktop") +
                                      "X-snapGlyph-Previous-Icon=text-html\n"));
  EXPECT_TRUE(platform::fileExistsAtPath(platform::customIconFileForPath(dir / "dolphin.desktop")));
  struct stat info {};
  ASSERT_EQ(::stat((dir / "dolphin.desktop").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);

  // A later run finds every icon its own and leaves the files alone.
  ProgramResult again = snapGlyph({"-v", dir.path()});
  EXPECT_EQ(countOf(again.out, "File already has a custom icon: "), 5) << again.out;
  EXPECT_EQ(readTextFile(dir / "dolphin.desktop"), rewritten);

  // -f replaces the icon the user chose and keeps it beside ours.
  ProgramResult forced = snapGlyph({"-f", dir / "chosen.desktop"});
  EXPECT_EQ(forced.err, "");
  expectGreenIcon(dir / "chosen.desktop");
  EXPECT_EQ(readTextFile(dir / "chosen.desktop"),
            "[Desktop Entry]\nType=Link\n" + iconLineFor(dir / "chosen.desktop") +
                "X-snapGlyph-Previous-Icon=firefox\nURL=" + url + "\n");

  // The way back the README gives: the entry is as it was.
  ASSERT_EQ(runProgram({"/bin/sed", "-i", "-e", "/^Icon=.*\\/snapGlyph\\/icons\\//d", "-e",
                        "s/^X-snapGlyph-Previous-Icon=/Icon=/", dir / "dolphin.desktop"})
                .exitStatus,
            0);
  EXPECT_EQ(readTextFile(dir / "dolphin.desktop"), dolphin);
}

TEST_F(LinkKinds, SingleFilesOfEachKindAndWhatCannotBeRewritten) {
  std::string url = server.url("/");
  // A launcher named alone is reported as a link file without an address.
  writeTextFile(dir / "launcher.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n");
  ProgramResult launcher = snapGlyph({"-v", dir / "launcher.desktop"});
  EXPECT_EQ(launcher.exitStatus, 0);
  EXPECT_EQ(launcher.err, " -> cannot get URL for: " + dir / "launcher.desktop" + "\n");
  EXPECT_NE(launcher.out.find("    reason: it is a desktop entry, but not of Type=Link"),
            std::string::npos)
      << launcher.out;
  // Another extension is refused as before.
  writeTextFile(dir / "link.txt", "URL=" + url + "\n");
  ProgramResult other = snapGlyph({dir / "link.txt"});
  EXPECT_EQ(other.exitStatus, 1);
  EXPECT_EQ(other.err, "Error: specified filename does not have extension: .webloc\n\n");

  // A read-only entry fails with the reason and stays as it was, with no icon.
  std::string readOnly = dir / "readonly.desktop";
  std::string text = dolphinLink(url);
  writeTextFile(readOnly, text);
  ::chmod(readOnly.c_str(), 0444);
  expectEntryRefused(readOnly, "the file is read-only");

  // A symbolic link to an entry: the entry it points at gets the icon, as
  // a link to a .webloc always did (its bytes and its metadata); the link
  // stays a link.
  std::string target = dir / "target.desktop", link = dir / "link.desktop";
  writeTextFile(target, text);
  std::filesystem::create_symlink(target, link);
  ProgramResult linked = snapGlyph({link});
  EXPECT_EQ(linked.err, "");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_NE(readTextFile(target).find(iconLineFor(target)), std::string::npos)
      << readTextFile(target);
  expectGreenIcon(target);

  // A password in a shortcut's address is never shown.
  writeTextFile(dir / "secret.url", "[InternetShortcut]\r\nURL=http://user:s3cret@127.0.0.1:" +
                                        std::to_string(server.port()) + "/\r\n");
  ProgramResult secret = snapGlyph({"-v", dir / "secret.url"});
  EXPECT_EQ(secret.out.find("s3cret"), std::string::npos) << secret.out;
  EXPECT_NE(secret.out.find("user:***@"), std::string::npos) << secret.out;
}

// Desktop entries stay whole and trusted: one with two [Desktop Entry]
// groups is refused (GLib reads the second's keys over the first's), one
// edited into a launcher while its page loads is not rewritten, a trust
// Thunar gave an entry by its checksum is renewed, and what a killed run
// had staged beside an entry is cleaned away.
TEST_F(LinkKinds, DesktopEntriesStayWholeAndTrusted) {
  std::string url = server.url("/");
  std::string twice = dir / "twice.desktop";
  writeTextFile(twice, dolphinLink(url) + "[Desktop Entry]\nIcon=mine\n");
  expectEntryRefused(twice, "it has more than one [Desktop Entry] group", {"-f"});

  // Edited into a launcher while its page is held.
  serveHeldPage("/held");
  std::string edited = dir / "edited.desktop";
  writeTextFile(edited, dolphinLink(server.url("/held")));
  RunningProgram run(snapGlyphCommand({edited}), options());
  ASSERT_TRUE(eventually([&] { return requested.load(); }));
  const std::string launcher = "[Desktop Entry]\nType=Application\nExec=xterm\n";
  writeTextFile(edited, launcher);
  release = true;
  ProgramResult late = run.wait();
  EXPECT_NE(late.err.find("it is no longer a link (Type=Link with a URL=)"), std::string::npos)
      << late.err;
  EXPECT_EQ(readTextFile(edited), launcher);

  // Trusted by Thunar (the SHA-256 of its text), and trusted still.
  std::string trusted = dir / "trusted.desktop";
  std::string before = dolphinLink(url);
  writeTextFile(trusted, before);
  auto sha256 = [](const std::string& text) {
    gchar* sum = g_compute_checksum_for_string(G_CHECKSUM_SHA256, text.c_str(), text.size());
    std::string out = sum;
    g_free(sum);
    return out;
  };
  ASSERT_EQ(
      runProgram({"/usr/bin/gio", "set", trusted, "metadata::xfce-exe-checksum", sha256(before)})
          .exitStatus,
      0);
  // Left by a killed run (a process id that is gone), and a staged file
  // of a run at work (this one's id): only the first goes.
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  std::string abandoned = dir / (".snapGlyph-" + std::to_string(gone) + "-a1b2c3");
  std::string atWork = dir / (".snapGlyph-" + std::to_string(::getpid()) + "-d4e5f6");
  writeTextFile(abandoned, before);
  writeTextFile(atWork, before);
  ProgramResult done = snapGlyph({trusted});
  EXPECT_EQ(done.err, "");
  std::string after = readTextFile(trusted);
  EXPECT_NE(after, before);
  ProgramResult checksum =
      runProgram({"/usr/bin/gio", "info", "-a", "metadata::xfce-exe-checksum", trusted});
  EXPECT_NE(checksum.out.find(sha256(after)), std::string::npos) << checksum.out;
  EXPECT_FALSE(platform::fileExistsAtPath(abandoned));
  EXPECT_TRUE(platform::fileExistsAtPath(atWork));
}

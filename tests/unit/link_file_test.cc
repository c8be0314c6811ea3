// The link files besides .webloc: desktop-entry links and Internet
// Shortcuts as file managers and Windows write them, which of them a run
// takes, the Icon= a desktop entry gets (every other byte kept), and the
// rewrite of a file in place.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "base/path.h"
#include "base/utf16.h"
#include "iconify/desktop_entry_icon.h"
#include "iconify/internet_shortcut.h"
#include "iconify/link_file.h"
#include "platform/system/file_system.h"
#include "support/temp_dir.h"
#include "support/user_manager.h"

using iconify::desktopEntryWithIcon;
using iconify::LinkKind;

TEST(LinkFile, KindsAreTakenByTheirNames) {
  struct Case {
    const char* name;
    std::optional<LinkKind> kind;
  } cases[] = {
      {"a.webloc", LinkKind::Webloc},
      {"a.desktop", LinkKind::DesktopLink},
      {"a.url", LinkKind::InternetShortcut},
      {"a.URL", LinkKind::InternetShortcut},
      {"a.Url", LinkKind::InternetShortcut},
      {"a.WEBLOC", std::nullopt},
      {"a.Desktop", std::nullopt},
      {"a.url.txt", std::nullopt},
      {"url", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(iconify::linkKindOfName(c.name), c.kind) << c.name;
}

// Each file in a folder of its own, read as a run reads it.
namespace {

// The text as UTF-16 with its byte order mark.
std::string utf16(const std::string& utf8, bool littleEndian) {
  std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t unit : base::toUtf16(utf8)) {
    char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    out += littleEndian ? std::string{low, high} : std::string{high, low};
  }
  return out;
}

}  // namespace

TEST(LinkFile, TheAddressOfEachKindAsFileManagersAndWindowsWriteThem) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> url;  // none: the file is no link with an address
  } cases[] = {
      // Internet Shortcuts.
      {"crlf.url", "[InternetShortcut]\r\nURL=https://example.org/a?b=1&c=2\r\n",
       "https://example.org/a?b=1&c=2"},
      {"bom.url", "\xEF\xBB\xBF[InternetShortcut]\nURL=http://bom.example/\n",
       "http://bom.example/"},
      {"windows.URL",
       "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\nURL=http://wrong.example/\r\n"
       "[InternetShortcut]\r\n; a comment\r\nIDList=\r\nURL = http://right.example/ \r\n"
       "IconFile=http://right.example/favicon.ico\r\nIconIndex=1\r\nHotKey=0\r\n",
       "http://right.example/"},
      {"lower.url", "[internetshortcut]\nurl=http://lower.example/\n", "http://lower.example/"},
      {"nourl.url", "[InternetShortcut]\nIconFile=x\n", std::nullopt},
      {"empty.url", "[InternetShortcut]\nURL=\n", std::nullopt},
      {"nogroup.url", "URL=http://a.example/\n", std::nullopt},
      {"latin1.url", "[InternetShortcut]\nURL=http://caf\xE9.example/\n", std::nullopt},
      // UTF-16, as PowerShell's Out-File writes it (both orders of the bytes).
      {"utf16le.url", utf16("[InternetShortcut]\r\nURL=http://caf\u00e9.example/\r\n", true),
       "http://caf\xC3\xA9.example/"},
      {"utf16be.url", utf16("[InternetShortcut]\r\nURL=http://be.example/\r\n", false),
       "http://be.example/"},
      // The exact address of [InternetShortcut.W] (UTF-7) over the lossy one.
      {"wide.url",
       "[InternetShortcut]\r\nURL=http://caf?.example/?q=a+b\r\n"
       "[InternetShortcut.W]\r\nURL=http://caf+AOk-.example/?q=a+-b\r\n",
       "http://caf\xC3\xA9.example/?q=a+b"},
      {"badwide.url",
       "[InternetShortcut]\r\nURL=http://plain.example/\r\n[InternetShortcut.W]\r\nURL=+2D3\r\n",
       "http://plain.example/"},
      // Desktop-entry links.
      {"dolphin.desktop",
       "[Desktop Entry]\nIcon=text-html\nName=Example\nName[de]=Beispiel\nType=Link\n"
       "URL[$e]=https://example.org/\n",
       "https://example.org/"},
      {"comments.desktop",
       "# made by hand\n\n[Desktop Entry]\n# the link\nType=Link\nURL=http://a.example/\\sb\n"
       "X-Unknown=1\n\n[Desktop Action other]\nName=Other\nURL=http://other.example/\n",
       "http://a.example/ b"},
      {"crlf.desktop", "[Desktop Entry]\r\nType=Link\r\nURL=http://crlf.example/\r\n",
       "http://crlf.example/"},
      {"launcher.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\nURL=http://a.example/\n",
       std::nullopt},
      {"folder.desktop", "[Desktop Entry]\nType=Directory\nName=Folder\n", std::nullopt},
      {"nourl.desktop", "[Desktop Entry]\nType=Link\nName=Nothing\n", std::nullopt},
      {"emptyurl.desktop", "[Desktop Entry]\nType=Link\nURL=\n", std::nullopt},
      {"latin1.desktop", "[Desktop Entry]\nType=Link\nURL=http://caf\xE9.example/\n", std::nullopt},
      {"garbage.desktop", "\x89PNG\r\n\x1a\n", std::nullopt},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string path = dir / c.name;
    writeTextFile(path, c.text);
    auto link = iconify::readLinkFile(path);
    ASSERT_TRUE(link) << c.name;
    EXPECT_EQ(link->url, c.url) << c.name;
    EXPECT_EQ(iconify::isTakenByFolderRun(*link), c.url.has_value()) << c.name;
    EXPECT_EQ(link->reason.empty(), c.url.has_value()) << c.name;
  }
}

TEST(LinkFile, AnIconChosenForADesktopLinkIsOneThatIsNeitherOursNorGeneric) {
  const std::string ours = "/home/u/.local/share/snapGlyph/icons";
  struct Case {
    std::string icon;
    bool chosen;
  } cases[] = {
      {"", false},
      {"text-html", false},
      {"gnome-fs-bookmark", false},
      {ours + "/0a1b.png", false},
      {"firefox", true},
      {"/home/u/pictures/mine.png", true},
      {ours + "-other/x.png", true},
      // Links copied from another home keep its page icon's path.
      {"/home/other/.local/share/snapGlyph/icons/0a1b.png", false},
      {"/home/other/.local/share/snapGlyph/icons/", true},
      {"/home/other/snapGlyph/icons-mine/a.png", true},
      {"snapGlyph/icons/a.png", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(iconify::isChosenDesktopIcon(c.icon, ours), c.chosen) << c.icon;
}

// The entry with Icon= naming the stored icon: only the Icon= line changes
// (and the kept value beside it), every other byte stays.
TEST(DesktopEntryIcon, OnlyTheIconLineChangesAndTheValueBeforeIsKeptBesideIt) {
  const std::string ours = "/d/snapGlyph/icons";
  const std::string icon = ours + "/ab.png";
  struct Case {
    const char* what;
    std::string before, after;
  } cases[] = {
      {"a generic icon is kept on the line after",
       "# c\n[Desktop Entry]\nName[de]=B\nIcon=text-html\nType=Link\nURL=http://a/\n",
       "# c\n[Desktop Entry]\nName[de]=B\nIcon=/d/snapGlyph/icons/ab.png\n"
       "X-snapGlyph-Previous-Icon=text-html\nType=Link\nURL=http://a/\n"},
      {"no icon: one is added after the group's last key, before the next group",
       "[Desktop Entry]\nType=Link\nURL=http://a/\n\n[Other]\nIcon=x\n",
       "[Desktop Entry]\nType=Link\nURL=http://a/\nIcon=/d/snapGlyph/icons/ab.png\n\n[Other]\n"
       "Icon=x\n"},
      {"no icon and no final line end", "[Desktop Entry]\nType=Link\nURL=http://a/",
       "[Desktop Entry]\nType=Link\nURL=http://a/\nIcon=/d/snapGlyph/icons/ab.png"},
      {"a last Icon= without a line end keeps the value on a line of its own",
       "[Desktop Entry]\nType=Link\nIcon=text-html",
       "[Desktop Entry]\nType=Link\nIcon=/d/snapGlyph/icons/ab.png\n"
       "X-snapGlyph-Previous-Icon=text-html"},
      {"ours again: only our line is written, the kept value stays",
       "[Desktop Entry]\nIcon=/d/snapGlyph/icons/old.png\nX-snapGlyph-Previous-Icon=text-html\n"
       "Type=Link\n",
       "[Desktop Entry]\nIcon=/d/snapGlyph/icons/ab.png\nX-snapGlyph-Previous-Icon=text-html\n"
       "Type=Link\n"},
      {"another home's page icon is replaced and not kept",
       "[Desktop Entry]\nIcon=/home/o/.local/share/snapGlyph/icons/x.png\nType=Link\n",
       "[Desktop Entry]\nIcon=/d/snapGlyph/icons/ab.png\nType=Link\n"},
      {"an icon chosen after ours replaces the value kept",
       "[Desktop Entry]\nIcon=firefox\nX-snapGlyph-Previous-Icon=text-html\nType=Link\n",
       "[Desktop Entry]\nIcon=/d/snapGlyph/icons/ab.png\nX-snapGlyph-Previous-Icon=firefox\n"
       "Type=Link\n"},
      {"line ends of the file kept", "[Desktop Entry]\r\nIcon = text-html\r\nType=Link\r\n",
       "[Desktop "
       "Entry]\r\nIcon=/d/snapGlyph/icons/ab.png\r\nX-snapGlyph-Previous-Icon=text-html\r\n"
       "Type=Link\r\n"},
      {"localized icons and other groups' icons stay",
       "[Desktop Entry]\nIcon[de]=de-icon\nType=Link\n[Desktop Action a]\nIcon=action\n",
       "[Desktop Entry]\nIcon[de]=de-icon\nType=Link\nIcon=/d/snapGlyph/icons/ab.png\n"
       "[Desktop Action a]\nIcon=action\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktopEntryWithIcon(c.before, icon, ours), c.after) << c.what;
    // A second run changes nothing (a file without a last line end once got one).
    EXPECT_EQ(desktopEntryWithIcon(c.after, icon, ours), c.after) << c.what;
  }
  // A path is written as a desktop entry escapes it.
  EXPECT_EQ(desktopEntryWithIcon("[Desktop Entry]\nIcon=x\n", " a\\b/c d.png", "/none"),
            "[Desktop Entry]\nIcon=\\sa\\\\b/c d.png\nX-snapGlyph-Previous-Icon=x\n");
}

TEST(RewriteFile, KeepsTheModeFollowsALinkAndRefusesWhatIsReadOnly) {
  TempDir dir;
  std::string file = dir / "a.desktop";
  writeTextFile(file, "old");
  ::chmod(file.c_str(), 0750);
  ASSERT_TRUE(platform::rewriteFile(file, "new", nullptr));
  EXPECT_EQ(readTextFile(file), "new");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);  // the executable bits among it

  // A symbolic link: its target is rewritten, the link stays a link.
  std::string link = dir / "link.desktop";
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  ASSERT_TRUE(platform::rewriteFile(link, "through the link", nullptr));
  EXPECT_EQ(readTextFile(file), "through the link");
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));

  // Read-only, also for root (whom the permissions would not stop).
  ::chmod(file.c_str(), 0444);
  std::string reason;
  EXPECT_FALSE(platform::rewriteFile(file, "x", &reason));
  EXPECT_EQ(reason, "the file is read-only");
  ::chmod(file.c_str(), 0644);
  ::chmod(dir.path().c_str(), 0555);
  EXPECT_FALSE(platform::rewriteFile(file, "x", &reason));
  EXPECT_EQ(reason, "its folder is read-only");
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(readTextFile(file), "through the link");
  // What the new text was made from is no longer there: a writer changed it.
  EXPECT_FALSE(platform::rewriteFile(file, "x", &reason, std::string("what it was")));
  EXPECT_EQ(reason, "it changed meanwhile");
  EXPECT_EQ(readTextFile(file), "through the link");
  EXPECT_EQ(platform::contentsOfDirectory(dir.path())->size(), 2u);  // no temporary left
}

// A file this user could not write in place is not rewritten by a rename
// over it (it would change hands): another user's file in the user's own
// folder, also one the user may write (its group's).
TEST(RewriteFile, RefusesAnotherUsersFileInTheUsersFolder) {
  uid_t uid;
  gid_t gid;
  if (!testUserIds(&uid, &gid)) GTEST_SKIP() << "needs root, for a user of its own";
  TempDir dir;
  (void)!::chown(dir.path().c_str(), uid, gid);
  struct Case {
    std::string name;
    uid_t owner;
    gid_t group;
    unsigned mode;
    std::string reason;  // "" when it may be rewritten
  } cases[] = {
      {"root.desktop", 0, 0, 0644, "the file is read-only"},
      {"shared.desktop", 0, gid, 0664, "the file belongs to another user"},
      {"own.desktop", uid, gid, 0644, ""},
  };
  for (const Case& c : cases) {
    std::string path = dir / c.name;
    writeTextFile(path, "[Desktop Entry]\n");
    (void)!::chown(path.c_str(), c.owner, c.group);
    ::chmod(path.c_str(), c.mode);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    pid_t child = ::fork();
    if (child == 0) {
      ::close(answer[0]);
      std::string reason;
      bool may = ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 &&
                 ::setresuid(uid, uid, uid) == 0 && platform::mayRewriteFile(dir / c.name, &reason);
      std::string text = may ? "" : reason.empty() ? "?" : reason;
      (void)!::write(answer[1], text.data(), text.size());
      ::_exit(0);
    }
    ::close(answer[1]);
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
      got.append(buffer, size_t(n));
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(got, c.reason);
  }
}

// What a killed writer had staged (its process is gone) is removed; what a
// writer at work stages, and anything else, stays.
TEST(RewriteFile, StagedFilesOfKilledWritersAreRemoved) {
  TempDir dir;
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::vector<std::string> stay = {
      ".snapGlyph-" + std::to_string(::getpid()) + "-abcdef", ".snapGlyph-x-abcdef",
      ".snapGlyph-" + std::to_string(gone) + "-abc", "a.desktop.snapGlyph-1-abcdef", "a.desktop"};
  for (const std::string& name : stay) writeTextFile(dir / name, "x");
  writeTextFile(dir / (".snapGlyph-" + std::to_string(gone) + "-abcdef"), "x");
  EXPECT_EQ(platform::removeAbandonedTemporaryFiles(dir.path()), 1);
  auto left = platform::contentsOfDirectory(dir.path());
  ASSERT_TRUE(left);
  std::sort(left->begin(), left->end());
  std::vector<std::string> expected = stay;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(*left, expected);
  // A staged file has such a name, in the folder of the file it is for.
  auto staged = platform::writeTemporaryFileBeside(dir / "a.desktop", "y", 0600, nullptr);
  ASSERT_TRUE(staged);
  EXPECT_EQ(base::deletingLastPathComponent(*staged), dir.path());
  EXPECT_EQ(
      base::lastPathComponent(*staged).rfind(".snapGlyph-" + std::to_string(::getpid()) + "-", 0),
      0u);
}

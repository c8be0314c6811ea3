// The link files besides .webloc: desktop-entry links and Internet
// Shortcuts as file managers and Windows write them, which of them a run
// takes, the Icon= a desktop entry gets (every other byte kept), and the
// rewrite of a file in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "iconify/desktop_entry_icon.h"
#include "iconify/internet_shortcut.h"
#include "iconify/link_file.h"
#include "platform/system/file_system.h"
#include "support/temp_dir.h"

using iconify::desktopEntryWithIcon;
using iconify::getURLOfLinkFile;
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
    std::string reason;
    EXPECT_EQ(getURLOfLinkFile(path, &reason), c.url) << c.name;
    EXPECT_EQ(iconify::isLinkFileWithURL(path), c.url.has_value()) << c.name;
    if (!c.url) {
      EXPECT_NE(reason, "") << c.name;
    }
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
  EXPECT_EQ(platform::contentsOfDirectory(dir.path())->size(), 2u);  // no temporary left
}

// The icon store against the real GIO metadata store of the test command's
// private session bus.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include "base/path.h"
#include "iconify/webloc_file.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/system/file_system.h"
#include "platform/system/glib_handles.h"
#include "support/eventually.h"
#include "support/icon_check.h"
#include "support/private_bus.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

std::optional<platform::Image> solidIcon(platform::Rgba colour) {
  auto icon = platform::Image::create(512, 512);
  icon->fill(colour);
  return icon;
}

mode_t modeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

}  // namespace

// Runs inside the test command's private session bus.
TEST(CustomIconStore, SetIconIsReadBackAndKeptWithThumbnails) {
  TempDir dir;
  std::string file = dir / "page.webloc";
  writeWebloc(file, "http://a.test/");
  // A modification time with a fraction that needs its leading zeros.
  const struct timespec times[2] = {{1798161428, 87433123}, {1798161428, 87433123}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_FALSE(iconify::fileHasCustomIcon(file));
  EXPECT_FALSE(iconify::fileHasCustomIcon(dir / "missing.webloc"));

  auto icon = platform::Image::create(512, 512);
  icon->fill({10, 200, 30, 255});
  base::ErrorValue error;
  ASSERT_TRUE(platform::setCustomIcon(*icon, file, &error)) << error.description;
  EXPECT_TRUE(iconify::fileHasCustomIcon(file));

  std::string stored = platform::customIconFileForPath(file);
  auto png = platform::readFileLimited(stored, 1 << 24);
  ASSERT_TRUE(png);
  auto decoded = platform::Image::decode(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width(), 512);
  EXPECT_EQ(decoded->pixelAt(100, 100), (platform::Rgba{10, 200, 30, 255}));

  // Thumbnail-cache entries for the file managers that read only those: keyed
  // by the MD5 of the file's URI, 128, 256 and 512 pixels, stamped with URI
  // and mtime to the microsecond (tumbler makes an entry of whole seconds anew).
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  gchar* md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, uri, -1);
  for (auto [folder, size] :
       {std::pair{"normal", 128}, std::pair{"large", 256}, std::pair{"x-large", 512}}) {
    std::string thumbnail =
        std::string(std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME")
                                                  : base::homeFolder() + "/.cache") +
        "/thumbnails/" + folder + "/" + md5 + ".png";
    auto bytes = platform::readFileLimited(thumbnail, 1 << 24);
    ASSERT_TRUE(bytes) << thumbnail;
    EXPECT_NE(bytes->find(std::string("Thumb::URI") + '\0' + uri), std::string::npos);
    EXPECT_NE(bytes->find(std::string("Thumb::MTime") + '\0' + "1798161428.087433"),
              std::string::npos);
    EXPECT_EQ(platform::Image::decode(*bytes)->width(), size);
  }
  g_free(md5);
  g_free(uri);

  // Setting again replaces the stored file rather than adding one.
  ASSERT_TRUE(platform::setCustomIcon(*icon, file, &error));
  auto icons = platform::contentsOfDirectory(stored.substr(0, stored.rfind('/')));
  ASSERT_TRUE(icons);
  size_t forThisFile = 0;
  for (const auto& name : *icons) forThisFile += name == stored.substr(stored.rfind('/') + 1);
  EXPECT_EQ(forThisFile, 1u);
  // Nothing staged for it stays behind (other tests store icons here too).
  std::string storedName = stored.substr(stored.rfind('/') + 1);
  for (const auto& name : *icons)
    EXPECT_FALSE(name != storedName && name.rfind(storedName, 0) == 0) << name;
}

// GIO keeps metadata by path: the icon must not pass to a new file there.
TEST(CustomIconStore, TheIconBelongsToTheFileItWasSetOn) {
  TempDir dir;
  std::string file = dir / "x.webloc";
  auto icon = solidIcon({10, 200, 30, 255});
  base::ErrorValue error;
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"removed and written anew",
       [&] {
         std::filesystem::remove(file);
         writeWebloc(file, "http://new.test/");
       }},
      {"another file moved over it",
       [&] {
         writeWebloc(dir / "y.webloc", "http://y.test/");
         std::filesystem::rename(dir / "y.webloc", file);
       }},
      {"edited in place",
       [&] {
         // A later modification time, as an editor leaves it.
         struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
         writeTextFile(file, weblocXml("http://edited.test/"));
         ::utimensat(AT_FDCWD, file.c_str(), times, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeWebloc(file, "http://a.test/");
    ASSERT_TRUE(platform::setCustomIcon(*icon, file, &error)) << error.description;
    EXPECT_TRUE(iconify::fileHasCustomIcon(file));
    c.change();
    EXPECT_NE(customIconUriByGio(file), "");         // still attached to the path...
    EXPECT_FALSE(iconify::fileHasCustomIcon(file));  // ...but not this file's icon
    ASSERT_TRUE(platform::setCustomIcon(*icon, file, &error));
    EXPECT_TRUE(iconify::fileHasCustomIcon(file));
  }

  // An icon set by someone else counts whatever happens to the file.
  std::string own = dir / "own.webloc";
  writeWebloc(own, "http://a.test/");
  writeTextFile(dir / "mine.png", "png");
  ASSERT_EQ(
      ::system(("gio set '" + own + "' metadata::custom-icon 'file://" + dir / "mine.png" + "'")
                   .c_str()),
      0);
  EXPECT_TRUE(iconify::fileHasCustomIcon(own));
  std::filesystem::remove(own);
  writeWebloc(own, "http://b.test/");
  EXPECT_TRUE(iconify::fileHasCustomIcon(own));
}

TEST(CustomIconStore, IconsAndThumbnailsArePrivateToTheUser) {
  TempDir dir;
  std::string file = dir / "x.webloc";
  writeWebloc(file, "http://a.test/");
  // A folder left open by an earlier version is closed again.
  std::string icons = base::deletingLastPathComponent(platform::customIconFileForPath(file));
  platform::createFolderWithParents(icons, false, nullptr);
  ::chmod(icons.c_str(), 0755);
  auto icon = solidIcon({1, 2, 3, 255});
  base::ErrorValue error;
  ASSERT_TRUE(platform::setCustomIcon(*icon, file, &error)) << error.description;
  EXPECT_EQ(modeOf(icons), 0700u);
  EXPECT_EQ(modeOf(base::deletingLastPathComponent(icons)), 0700u);
  EXPECT_EQ(modeOf(platform::customIconFileForPath(file)), 0600u);
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  gchar* md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, uri, -1);
  std::string cache = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME")
                                                    : base::homeFolder() + "/.cache";
  for (const char* size : {"normal", "large", "x-large"})
    EXPECT_EQ(modeOf(cache + "/thumbnails/" + size + "/" + md5 + ".png"), 0600u) << size;
  g_free(md5);
  g_free(uri);
}

// An icons folder that is a symbolic link is not followed: neither an icon
// nor a change of mode reaches the folder it points to.
TEST(CustomIconStore, ASymbolicLinkInPlaceOfTheIconsFolderIsNotFollowed) {
  TempDir dir, elsewhere;
  std::string data = dir / "data";
  std::filesystem::create_directories(data + "/snapGlyph");
  ::chmod(elsewhere.path().c_str(), 0755);
  std::filesystem::create_directory_symlink(elsewhere.path(), data + "/snapGlyph/icons");
  std::string before = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  std::string file = dir / "x.webloc";
  writeWebloc(file, "http://a.test/");
  auto icon = solidIcon({1, 2, 3, 255});
  base::ErrorValue error;
  EXPECT_FALSE(platform::setCustomIcon(*icon, file, &error));
  EXPECT_NE(error.description.find("is not a folder"), std::string::npos) << error.description;
  EXPECT_FALSE(platform::storeIconFile(*icon, file, &error));
  ::setenv("XDG_DATA_HOME", before.c_str(), 1);
  EXPECT_EQ(modeOf(elsewhere.path()), 0755u);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// Two runs on one folder at once: their icon writes never meet.
TEST(CustomIconStore, SettingTheSameIconFromTwoThreadsNeverFails) {
  TempDir dir;
  std::string file = dir / "x.webloc";
  writeWebloc(file, "http://a.test/");
  std::atomic<int> failures{0};
  std::string lastError;
  auto setMany = [&](platform::Rgba colour) {
    auto icon = solidIcon(colour);
    for (int i = 0; i < 40; ++i) {
      base::ErrorValue error;
      if (!platform::setCustomIcon(*icon, file, &error)) {
        ++failures;
        lastError = error.description;
      }
    }
  };
  std::thread a(setMany, platform::Rgba{255, 0, 0, 255}),
      b(setMany, platform::Rgba{0, 0, 255, 255});
  a.join();
  b.join();
  EXPECT_EQ(failures, 0) << lastError;
  auto names = platform::contentsOfDirectory(
      base::deletingLastPathComponent(platform::customIconFileForPath(file)));
  std::string stored = platform::customIconFileForPath(file);
  std::string storedName = stored.substr(stored.rfind('/') + 1);
  for (const auto& name : *names)
    EXPECT_FALSE(name != storedName && name.rfind(storedName, 0) == 0) << name;
  // Whichever setting came last, the icon the metadata names is there.
  EXPECT_TRUE(customIconByGio(file));
}

// A file manager keeps an icon it has drawn by its address: each setting
// gives the metadata a name of its own for the icon (the stored file, linked),
// and the name of the one before goes.
TEST(CustomIconStore, EachSettingNamesTheIconAnew) {
  TempDir dir;
  std::string file = dir / "page.webloc";
  writeWebloc(file, "http://a.test/");
  base::ErrorValue error;
  ASSERT_TRUE(platform::setCustomIcon(*solidIcon({0, 200, 0, 255}), file, &error))
      << error.description;
  std::string first = customIconUriByGio(file);
  ASSERT_TRUE(platform::setCustomIcon(*solidIcon({255, 0, 0, 255}), file, &error))
      << error.description;
  std::string second = customIconUriByGio(file);
  EXPECT_NE(first, second);
  auto shown = customIconByGio(file);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pixelAt(10, 10), (platform::Rgba{255, 0, 0, 255}));
  platform::GCharPtr firstPath(g_filename_from_uri(first.c_str(), nullptr, nullptr));
  ASSERT_TRUE(firstPath);
  EXPECT_FALSE(std::filesystem::exists(firstPath.get())) << "the earlier name stays";
  // The stored file, which the thumbnailer reads, is the new icon too.
  auto stored = platform::readFileLimited(platform::customIconFileForPath(file), 1 << 24);
  ASSERT_TRUE(stored);
  auto decoded = platform::Image::decode(*stored);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelAt(10, 10), (platform::Rgba{255, 0, 0, 255}));
}

// The metadata daemon goes away between two icons (GIO has bound the first
// one's bus name); the session bus starts it again and the icon is set.
// The worker's part (trying again from the main loop) is shown by the run
// test with a daemon killed mid-run.
TEST(CustomIconStore, AMetadataDaemonThatWentAwayIsReachedAgain) {
  TempDir dir;
  PrivateSessionBus bus(dir.path());  // the tests beside this one keep their daemon
  ASSERT_NE(bus.address(), "");
  bus.useInThisProcess();
  std::string first = dir / "a.webloc", second = dir / "b.webloc";
  writeWebloc(first, "http://a.test/");
  writeWebloc(second, "http://b.test/");
  auto icon = solidIcon({9, 9, 9, 255});
  base::ErrorValue error;
  ASSERT_TRUE(platform::setCustomIcon(*icon, first, &error)) << error.description;
  pid_t daemon = bus.ownerOf("org.gtk.vfs.Metadata");
  ASSERT_GT(daemon, 0);
  ASSERT_EQ(::kill(daemon, SIGTERM), 0);
  eventually([&] { return ::kill(daemon, 0) != 0; });
  // The first try may meet the old daemon's name; it says so, and a try
  // after the main loop has run a moment reaches the new daemon.
  if (!platform::setCustomIcon(*icon, second, &error)) {
    EXPECT_TRUE(platform::iconStoreErrorIsTransient(error)) << error.description;
    for (int i = 0; i < 30; ++i) {
      g_main_context_iteration(nullptr, FALSE);
      ::usleep(10000);
    }
    EXPECT_TRUE(platform::setCustomIcon(*icon, second, &error)) << error.description;
  }
  EXPECT_TRUE(iconify::fileHasCustomIcon(second));
}

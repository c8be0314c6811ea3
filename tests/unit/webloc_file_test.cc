#include <gtest/gtest.h>

#include <glib.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include "iconify/webloc_file.h"
#include "platform/custom_icon_store.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "support/temp_dir.h"

namespace {

std::string binaryPlist(plist_t root) {
  char* data = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &data, &length);
  std::string bytes(data, length);
  free(data);
  plist_free(root);
  return bytes;
}

// The bytes of a literal, embedded NULs included.
template <size_t N>
std::string literalBytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

}  // namespace

TEST(WeblocFile, ReadsTheUrlOfXmlAndBinaryPropertyLists) {
  TempDir dir;
  const std::string odd = "http://example.test/a b?q=\"x\"&y=<z>  ";
  writeTextFile(dir / "x.webloc",
                "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Other</key><integer>3"
                "</integer><key>URL</key><string>http://example.test/a b?q=&quot;x&quot;&amp;y="
                "&lt;z&gt;  </string></dict></plist>");
  EXPECT_EQ(getURLOfWeblocFile(dir / "x.webloc"), odd);

  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "URL", plist_new_string("https://b.test/"));
  writeTextFile(dir / "b.webloc", binaryPlist(dict));
  EXPECT_EQ(getURLOfWeblocFile(dir / "b.webloc"), "https://b.test/");
}

TEST(WeblocFile, FilesWithoutAStringUrlGiveAbsent) {
  TempDir dir;
  plist_t numberUrl = plist_new_dict();
  plist_dict_set_item(numberUrl, "URL", plist_new_uint(5));
  plist_t arrayRoot = plist_new_array();
  plist_array_append_item(arrayRoot, plist_new_string("http://a.test/"));
  const std::pair<std::string, std::string> files[] = {
      {"no-url", "<plist version=\"1.0\"><dict><key>X</key><string>y</string></dict></plist>"},
      {"number", binaryPlist(numberUrl)},
      {"array-root", binaryPlist(arrayRoot)},
      {"empty", ""},
      {"garbage", literalBytes("\x00\x01\x02\xff\xfe bplist00 garbage")},
      {"truncated", weblocXml("http://a.test/").substr(0, 120)},
      {"truncated-binary", literalBytes("bplist00\xd1\x01\x02SURL")},
  };
  for (const auto& [name, bytes] : files) {
    writeTextFile(dir / name, bytes);
    EXPECT_EQ(getURLOfWeblocFile(dir / name), std::nullopt) << name;
  }
  EXPECT_EQ(getURLOfWeblocFile(dir / "missing"), std::nullopt);
  EXPECT_EQ(getURLOfWeblocFile(dir.path()), std::nullopt);
  // Too large to be a web-location file: not even read.
  writeTextFile(dir / "huge", weblocXml("http://a.test/") + std::string(17 << 20, ' '));
  EXPECT_EQ(getURLOfWeblocFile(dir / "huge"), std::nullopt);
}

// Runs inside the test command's private session bus.
TEST(CustomIconStore, SetIconIsReadBackAndKeptWithThumbnails) {
  TempDir dir;
  std::string file = dir / "page.webloc";
  writeWebloc(file, "http://a.test/");
  EXPECT_FALSE(fileHasCustomIcon(file));
  EXPECT_FALSE(fileHasCustomIcon(dir / "missing.webloc"));

  auto icon = platform::Image::create(512, 512);
  icon->fill({10, 200, 30, 255});
  platform::ErrorValue error;
  ASSERT_TRUE(platform::setCustomIcon(*icon, file, &error)) << error.description;
  EXPECT_TRUE(fileHasCustomIcon(file));

  std::string stored = platform::customIconFileForPath(file);
  auto png = platform::readFileLimited(stored, 1 << 24);
  ASSERT_TRUE(png);
  auto decoded = platform::Image::decode(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width(), 512);
  EXPECT_EQ(decoded->pixelAt(100, 100), (platform::Rgba{10, 200, 30, 255}));

  // Thumbnail-cache entries for the file managers that read only those: keyed
  // by the MD5 of the file's URI, 256 and 512 pixels, stamped with URI and mtime.
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  gchar* md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, uri, -1);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  for (auto [folder, size] : {std::pair{"large", 256}, std::pair{"x-large", 512}}) {
    std::string thumbnail =
        std::string(std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME")
                                                  : platform::homeFolder() + "/.cache") +
        "/thumbnails/" + folder + "/" + md5 + ".png";
    auto bytes = platform::readFileLimited(thumbnail, 1 << 24);
    ASSERT_TRUE(bytes) << thumbnail;
    EXPECT_NE(bytes->find(std::string("Thumb::URI") + '\0' + uri), std::string::npos);
    EXPECT_NE(bytes->find(std::string("Thumb::MTime") + '\0' + std::to_string(info.st_mtime)),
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

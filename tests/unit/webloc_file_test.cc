#include <gtest/gtest.h>

#include <glib.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include "base/path.h"
#include "iconify/webloc_file.h"
#include "platform/system/file_system.h"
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
  EXPECT_EQ(iconify::getURLOfWeblocFile(dir / "x.webloc"), odd);

  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "URL", plist_new_string("https://b.test/"));
  writeTextFile(dir / "b.webloc", binaryPlist(dict));
  EXPECT_EQ(iconify::getURLOfWeblocFile(dir / "b.webloc"), "https://b.test/");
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
    EXPECT_EQ(iconify::getURLOfWeblocFile(dir / name), std::nullopt) << name;
  }
  EXPECT_EQ(iconify::getURLOfWeblocFile(dir / "missing"), std::nullopt);
  EXPECT_EQ(iconify::getURLOfWeblocFile(dir.path()), std::nullopt);
  // Too large to be a web-location file: not even read.
  writeTextFile(dir / "huge", weblocXml("http://a.test/") + std::string(17 << 20, ' '));
  EXPECT_EQ(iconify::getURLOfWeblocFile(dir / "huge"), std::nullopt);
}

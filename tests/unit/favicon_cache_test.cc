#include "platform/web/chromium/favicon_cache.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using platform::chromium::FaviconCache;
using platform::chromium::SharedImage;

namespace {

// A cache whose fetches answer at once (an icon, or none for URLs that end
// in "missing") and are counted per URL.
struct CountingCache {
  FaviconCache cache;
  std::map<std::string, int> fetches;

  SharedImage lookup(const std::string& url) {
    SharedImage found;
    cache.lookup(
        url, nullptr,
        [this, url](FaviconCache::FetchDone done) {
          ++fetches[url];
          SharedImage icon;
          if (url.find("missing") == std::string::npos)
            icon = std::make_shared<const platform::Image>(*platform::Image::create(16, 16));
          done(icon, true);
          return std::shared_ptr<void>();
        },
        [&found](SharedImage icon) { found = std::move(icon); });
    return found;
  }
};

std::string iconURL(size_t i) {
  return "http://site" + std::to_string(i) + ".test/favicon.ico";
}

}  // namespace

TEST(FaviconCache, KeepsTheMostRecentlyUsedIconsAndEveryFailure) {
  CountingCache c;
  const size_t most = FaviconCache::MOST_KEPT_ICONS;
  EXPECT_FALSE(c.lookup("http://bare.test/missing"));
  ASSERT_TRUE(c.lookup(iconURL(0)));
  for (size_t i = 1; i < most; ++i) c.lookup(iconURL(i));
  // Used again, the first icon is the most recent: the next new one pushes
  // out the second instead.
  EXPECT_TRUE(c.lookup(iconURL(0)));
  c.lookup(iconURL(most));
  EXPECT_TRUE(c.cache.knows(iconURL(0)));
  EXPECT_FALSE(c.cache.knows(iconURL(1)));
  EXPECT_TRUE(c.cache.knows(iconURL(most)));
  // A forgotten icon is fetched again when asked for; kept ones and the
  // failure are not, however many icons came after them.
  EXPECT_TRUE(c.lookup(iconURL(1)));
  EXPECT_EQ(c.fetches[iconURL(1)], 2);
  for (size_t i = most + 1; i < 4 * most; ++i) c.lookup(iconURL(i));
  EXPECT_FALSE(c.lookup("http://bare.test/missing"));
  EXPECT_EQ(c.fetches["http://bare.test/missing"], 1);
  size_t kept = 0;
  for (size_t i = 0; i < 4 * most; ++i) kept += c.cache.knows(iconURL(i));
  EXPECT_EQ(kept, most);
}

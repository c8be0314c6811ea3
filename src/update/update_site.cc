#include "update/update_site.h"

#include <cstdlib>

#include "main/console.h"

#ifndef SNAPGLYPH_UPDATE_SITE_URL
#define SNAPGLYPH_UPDATE_SITE_URL "https://snapglyph.org/updates"
#endif

namespace {
std::string withoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}
}  // namespace

std::string updateSiteBaseURL() {
  if (const char* override = std::getenv("SNAPGLYPH_UPDATE_SITE_URL"); override && *override) {
    std::string url = override;
    if (url.rfind("https://", 0) == 0) return withoutTrailingSlash(url);
    static bool warned = false;
    if (!warned) {
      warned = true;
      PrintfErr("Ignoring SNAPGLYPH_UPDATE_SITE_URL: not an https:// address.\n");
    }
  }
  return withoutTrailingSlash(SNAPGLYPH_UPDATE_SITE_URL);
}

/*
 * Picks the update site's address from the environment or, failing that, from the build. Both
 * public functions read the variable again at each call and judge it by the same test: one returns
 * the complaint as text, the other prints it and falls back to the build's address.
 */
#include "update/update_site.h"

#include <cstdlib>

#include "base/console.h"
#include "platform/net/http_client.h"

namespace update {

#ifndef SNAPGLYPH_UPDATE_SITE_URL
#define SNAPGLYPH_UPDATE_SITE_URL "https://snapglyph.org/updates"
#endif

namespace {

std::string withoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

bool isUsableSite(const std::string& url) {
  return url.rfind("https://", 0) == 0 && platform::isValidAbsoluteURL(withoutTrailingSlash(url));
}

}  // namespace

std::optional<std::string> updateSiteSettingProblem() {
  const char* override = std::getenv("SNAPGLYPH_UPDATE_SITE_URL");
  if (!override || !*override || isUsableSite(override)) return std::nullopt;
  return "The update site setting SNAPGLYPH_UPDATE_SITE_URL is not an https:// address with a "
         "host.";
}

std::string updateSiteBaseURL() {
  // A variable that is set but empty counts as unset and brings no warning.
  if (const char* override = std::getenv("SNAPGLYPH_UPDATE_SITE_URL"); override && *override) {
    std::string url = override;
    if (isUsableSite(url)) return withoutTrailingSlash(url);
    // Static, so repeated calls print the warning once per process.
    static bool warned = false;
    if (!warned) {
      warned = true;
      PrintfErr("Ignoring SNAPGLYPH_UPDATE_SITE_URL: not an https:// address with a host.\n");
    }
  }
  return withoutTrailingSlash(SNAPGLYPH_UPDATE_SITE_URL);
}

}  // namespace update

#include "update/update_settings.h"

#include "platform/net/http_client.h"

namespace update {

#ifndef SNAPGLYPH_UPDATE_SITE_URL
#define SNAPGLYPH_UPDATE_SITE_URL "https://snapglyph.org/updates"
#endif
#ifndef SNAPGLYPH_UPDATE_PUBLIC_KEY
#define SNAPGLYPH_UPDATE_PUBLIC_KEY ""
#endif
#ifndef SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES
#define SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES (256ull * 1024 * 1024)
#endif
#ifndef SNAPGLYPH_UPDATE_MAX_EXTRACTED_BYTES
#define SNAPGLYPH_UPDATE_MAX_EXTRACTED_BYTES (1024ull * 1024 * 1024)
#endif

UpdateSettings builtInUpdateSettings() {
  UpdateSettings settings;
  settings.siteBaseURL = withoutTrailingSlash(SNAPGLYPH_UPDATE_SITE_URL);
  settings.publicKey = SNAPGLYPH_UPDATE_PUBLIC_KEY;
  settings.maxArchiveBytes = SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES;
  settings.maxExtractedBytes = SNAPGLYPH_UPDATE_MAX_EXTRACTED_BYTES;
  settings.downloadSeconds = 600;
  settings.lowSpeedSeconds = 30;
  // caBundle is not set here, so the built-in settings carry none.
  return settings;
}

bool isUsableUpdateSite(const std::string& url) {
  // Searching backwards from position 0 can match only at the start, which makes this a
  // case-sensitive prefix test.
  return url.rfind("https://", 0) == 0 && platform::isValidAbsoluteURL(withoutTrailingSlash(url));
}

std::string withoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace update

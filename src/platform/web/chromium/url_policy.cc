#include "platform/web/chromium/url_policy.h"

#include <cctype>

#include "base/ascii.h"
#include "platform/net/url.h"

namespace platform::chromium {

Json pausedRequestPatterns() {
  // The names the browser's request filter knows (it refuses others, such as
  // TextTrack or WebSocket); "EventSource" there matches fetch() requests.
  Json patterns = Json::array();
  for (const char* type : {"Document", "Stylesheet", "Image", "Media", "Font", "Script", "Ping",
                           "CSPViolationReport", "Other"})
    patterns.push_back({{"urlPattern", "*"}, {"resourceType", type}});
  return patterns;
}

bool mayLoadURL(const std::string& url, bool allowFiles) {
  std::string scheme = urlScheme(url);
  if (scheme.empty()) return true;
  if (scheme == "http" || scheme == "https" || scheme == "data") return true;
  if (scheme == "file") return allowFiles;
  if (scheme == "about") {
    return base::equalsIgnoringAsciiCase(trimmedURLText(url), "about:blank");
  }
  return false;
}

}  // namespace platform::chromium

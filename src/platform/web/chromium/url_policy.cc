#include "platform/web/chromium/url_policy.h"

#include <cctype>

#include "platform/net/url.h"

namespace platform::chromium {

bool mayLoadURL(const std::string& url, bool allowFiles) {
  std::string scheme = urlScheme(url);
  if (scheme.empty()) return true;
  if (scheme == "http" || scheme == "https" || scheme == "data") return true;
  if (scheme == "file") return allowFiles;
  if (scheme == "about") {
    std::string text = trimmedURLText(url);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "about:blank";
  }
  return false;
}

}  // namespace platform::chromium

#include "iconify/webloc_file.h"

#include "platform/desktop/custom_icon_store.h"
#include "platform/plist/property_list.h"

namespace iconify {

std::optional<std::string> getURLOfWeblocFile(const std::string& path, std::string* reason) {
  if (auto list = platform::dictionaryWithContentsOfFile(path, reason)) {
    if (auto url = list->root().objectForKey("URL").stringValue()) return url;
    if (reason) *reason = "its property list has no text under the key URL";
  }
  // Elsewhere the Finder is asked for the file's location at this point; Linux
  // has no such service, so a file without a URL entry yields nothing.
  return std::nullopt;
}

bool fileHasCustomIcon(const std::string& path) {
  return platform::fileHasCustomIconAttribute(path);
}

}  // namespace iconify

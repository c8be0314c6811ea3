#include "iconify/link_file.h"

#include <algorithm>
#include <cctype>

#include "base/path.h"
#include "base/reason.h"
#include "iconify/desktop_entry_icon.h"
#include "iconify/internet_shortcut.h"
#include "iconify/webloc_file.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/desktop/desktop_entry.h"
#include "platform/system/file_system.h"

namespace iconify {

namespace {

// Internet Shortcuts and desktop entries are a few hundred bytes.
constexpr size_t MOST_SHORTCUT_BYTES = 1 << 20;
constexpr const char* LINK_FILE_DOMAIN = "org.dravik.snapGlyph.link";

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::optional<LinkKind> linkKindOfName(const std::string& path) {
  std::string extension = base::pathExtension(path);
  if (extension == "webloc") return LinkKind::Webloc;
  if (extension == "desktop") return LinkKind::DesktopLink;
  if (lowercase(extension) == "url") return LinkKind::InternetShortcut;
  return std::nullopt;
}

std::optional<std::string> getURLOfLinkFile(const std::string& path, std::string* reason) {
  auto kind = linkKindOfName(path);
  if (!kind || *kind == LinkKind::Webloc) return getURLOfWeblocFile(path, reason);
  if (*kind == LinkKind::DesktopLink) {
    auto link = platform::readDesktopLink(path, reason);
    if (!link) return std::nullopt;
    return link->url;
  }
  auto text = platform::readFileLimited(path, MOST_SHORTCUT_BYTES, reason);
  if (!text) return std::nullopt;
  return urlOfInternetShortcut(*text, reason);
}

bool isLinkFileWithURL(const std::string& path) {
  auto kind = linkKindOfName(path);
  if (!kind) return false;
  // A .webloc is taken by its name alone, as it always was: one that does
  // not parse is reported.
  return *kind == LinkKind::Webloc || getURLOfLinkFile(path).has_value();
}

bool setLinkFileIcon(const platform::Image& icon, const std::string& path, base::ErrorValue* error,
                     std::string* thumbnailProblem) {
  if (linkKindOfName(path) != LinkKind::DesktopLink)
    return platform::setCustomIcon(icon, path, error, thumbnailProblem);
  std::string reason;
  auto before = platform::readFileLimited(path, MOST_SHORTCUT_BYTES, &reason);
  std::string iconFile = platform::customIconFileForPath(path);
  std::string after =
      before ? desktopEntryWithIcon(*before, iconFile, platform::iconsFolder()) : std::string();
  if (!before || (after != *before && !platform::rewriteFile(path, after, &reason))) {
    base::setError(
        error, {LINK_FILE_DOMAIN, 1, "Cannot write Icon= into the desktop entry: " + reason, {}});
    return false;
  }
  if (platform::setCustomIcon(icon, path, error, thumbnailProblem)) return true;
  // The entry would name an icon that is not there.
  if (after != *before) platform::rewriteFile(path, *before, nullptr);
  return false;
}

bool linkFileHasCustomIcon(const std::string& path) {
  if (fileHasCustomIcon(path)) return true;
  if (linkKindOfName(path) != LinkKind::DesktopLink) return false;
  auto link = platform::readDesktopLink(path);
  return link && isChosenDesktopIcon(link->icon, platform::iconsFolder());
}

}  // namespace iconify

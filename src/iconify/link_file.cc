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

namespace {

bool failedToWriteIcon(base::ErrorValue* error, const std::string& reason) {
  base::setError(error,
                 {LINK_FILE_DOMAIN, 1, "Cannot write Icon= into the desktop entry: " + reason, {}});
  return false;
}

// The Icon= of a desktop-entry link. The steps are ordered so that a run
// killed at any point leaves the entry naming an icon that exists, or its
// value before: the icon's file is stored first, then the entry rewritten,
// then the icon set, bound to the entry as rewritten (a run killed before
// that leaves an entry without the icon's metadata, which the next run
// takes again).
bool setDesktopLinkIcon(const platform::Image& icon, const std::string& path,
                        base::ErrorValue* error, std::string* thumbnailProblem) {
  std::string reason;
  auto before = platform::readFileLimited(path, MOST_SHORTCUT_BYTES, &reason);
  if (!before) return failedToWriteIcon(error, reason);
  // What it is now, not what it was when its page was asked for: an entry
  // edited into a launcher meanwhile keeps its icon.
  if (!platform::desktopLinkOfText(*before))
    return failedToWriteIcon(error, "it is no longer a link (Type=Link with a URL=)");
  // GLib reads the keys of a second [Desktop Entry] group over the first.
  if (desktopEntryGroupCount(*before) > 1)
    return failedToWriteIcon(error, "it has more than one [Desktop Entry] group");
  std::string iconFile = platform::customIconFileForPath(path);
  std::string after = desktopEntryWithIcon(*before, iconFile, platform::iconsFolder());
  if (after == *before) return platform::setCustomIcon(icon, path, error, thumbnailProblem);
  if (!platform::mayRewriteFile(path, &reason)) return failedToWriteIcon(error, reason);
  if (!platform::storeIconFile(icon, path, error)) return false;
  if (!platform::rewriteFile(path, after, &reason, *before))
    return failedToWriteIcon(error, reason);
  platform::renewDesktopEntryTrust(path, *before, after);
  if (platform::setCustomIcon(icon, path, error, thumbnailProblem)) return true;
  // The entry would name an icon that is not bound to it.
  platform::rewriteFile(path, *before, nullptr, after);
  return false;
}

}  // namespace

bool setLinkFileIcon(const platform::Image& icon, const std::string& path, base::ErrorValue* error,
                     std::string* thumbnailProblem) {
  if (linkKindOfName(path) != LinkKind::DesktopLink)
    return platform::setCustomIcon(icon, path, error, thumbnailProblem);
  return setDesktopLinkIcon(icon, path, error, thumbnailProblem);
}

bool linkFileHasCustomIcon(const std::string& path) {
  // The mark of a dead link (or of a server error) is no icon of the page:
  // its page is tried again, and gets its icon once it is there again.
  if (platform::iconAwaitsAnotherCheck(path)) return false;
  if (fileHasCustomIcon(path)) return true;
  if (linkKindOfName(path) != LinkKind::DesktopLink) return false;
  auto link = platform::readDesktopLink(path);
  return link && isChosenDesktopIcon(link->icon, platform::iconsFolder());
}

}  // namespace iconify

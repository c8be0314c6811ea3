#include "iconify/link_file.h"

#include "base/ascii.h"
#include "base/path.h"
#include "base/reason.h"
#include "iconify/desktop_entry_icon.h"
#include "iconify/internet_shortcut.h"
#include "iconify/webloc_file.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/desktop/desktop_entry.h"

namespace iconify {

namespace {

// Internet Shortcuts and desktop entries are a few hundred bytes.
constexpr size_t MOST_SHORTCUT_BYTES = 1 << 20;
constexpr const char* LINK_FILE_DOMAIN = "org.dravik.snapGlyph.link";

void readWebloc(LinkFile& link) {
  link.url = getURLOfWeblocFile(link.path, &link.reason);
}

void readDesktopLink(LinkFile& link) {
  if (auto entry = platform::readDesktopLink(link.path, &link.reason)) {
    link.url = std::move(entry->url);
    link.icon = std::move(entry->icon);
  }
}

void readInternetShortcut(LinkFile& link) {
  if (auto text = platform::readFileLimited(link.path, MOST_SHORTCUT_BYTES, &link.reason))
    link.url = urlOfInternetShortcut(*text, &link.reason);
}

bool failedToWriteIcon(base::ErrorValue* error, const std::string& reason) {
  base::setError(error,
                 {LINK_FILE_DOMAIN, 1, "Cannot write Icon= into the desktop entry: " + reason, {}});
  return false;
}

// The Icon= of a desktop-entry link. The entry is read again here, as it
// is now: its text is rewritten, and an entry edited into a launcher since
// its page was asked for keeps its icon. The steps are ordered so that a
// run killed at any point leaves the entry naming an icon that exists, or
// its value before: the icon's file is stored first, then the entry
// rewritten, then the icon set, bound to the entry as rewritten (a run
// killed before that leaves an entry without the icon's metadata, which the
// next run takes again).
bool setDesktopLinkIcon(const platform::Image& icon, const std::string& path,
                        base::ErrorValue* error, std::string* thumbnailProblem) {
  std::string reason;
  auto before = platform::readFileLimited(path, MOST_SHORTCUT_BYTES, &reason);
  if (!before) return failedToWriteIcon(error, reason);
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

bool setIconAttribute(const platform::Image& icon, const std::string& path, base::ErrorValue* error,
                      std::string* thumbnailProblem) {
  return platform::setCustomIcon(icon, path, error, thumbnailProblem);
}

bool noIconOfItsOwn(const LinkFile&) {
  return false;
}

bool chosenDesktopIcon(const LinkFile& link) {
  return isChosenDesktopIcon(link.icon, platform::iconsFolder());
}

// What differs between the kinds of link file.
struct KindOperations {
  LinkKind kind;
  const char* extension;
  bool extensionInAnyCase;
  // Taken by a folder run even without an address (and reported).
  bool takenWithoutAddress;
  void (*read)(LinkFile& link);
  // An icon of its own beside the custom icon.
  bool (*hasOwnIcon)(const LinkFile& link);
  bool (*setIcon)(const platform::Image& icon, const std::string& path, base::ErrorValue* error,
                  std::string* thumbnailProblem);
};

constexpr KindOperations KINDS[] = {
    {LinkKind::Webloc, "webloc", false, true, readWebloc, noIconOfItsOwn, setIconAttribute},
    {LinkKind::DesktopLink, "desktop", false, false, readDesktopLink, chosenDesktopIcon,
     setDesktopLinkIcon},
    {LinkKind::InternetShortcut, "url", true, false, readInternetShortcut, noIconOfItsOwn,
     setIconAttribute},
};

const KindOperations* operationsOfName(const std::string& path) {
  std::string extension = base::pathExtension(path);
  for (const KindOperations& kind : KINDS) {
    if (kind.extensionInAnyCase ? base::equalsIgnoringAsciiCase(extension, kind.extension)
                                : extension == kind.extension)
      return &kind;
  }
  return nullptr;
}

const KindOperations& operationsOf(LinkKind kind) {
  for (const KindOperations& operations : KINDS)
    if (operations.kind == kind) return operations;
  return KINDS[0];
}

}  // namespace

std::optional<LinkKind> linkKindOfName(const std::string& path) {
  if (const KindOperations* kind = operationsOfName(path)) return kind->kind;
  return std::nullopt;
}

std::optional<LinkFile> readLinkFile(const std::string& path) {
  const KindOperations* kind = operationsOfName(path);
  if (!kind) return std::nullopt;
  LinkFile link;
  link.path = path;
  link.kind = kind->kind;
  link.version = platform::fileVersion(path);
  kind->read(link);
  if (link.url) link.reason.clear();
  return link;
}

bool isTakenByFolderRun(const LinkFile& link) {
  return link.url || operationsOf(link.kind).takenWithoutAddress;
}

bool setLinkFileIcon(const platform::Image& icon, const std::string& path, base::ErrorValue* error,
                     std::string* thumbnailProblem) {
  const KindOperations* kind = operationsOfName(path);
  return (kind ? kind->setIcon : setIconAttribute)(icon, path, error, thumbnailProblem);
}

bool linkFileHasCustomIcon(const LinkFile& link) {
  // The mark of a dead link (or of a server error) is no icon of the page:
  // its page is tried again, and gets its icon once it is there again.
  if (platform::iconAwaitsAnotherCheck(link.path)) return false;
  if (fileHasCustomIcon(link.path)) return true;
  return link.url && operationsOf(link.kind).hasOwnIcon(link);
}

}  // namespace iconify

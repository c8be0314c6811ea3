#include "platform/desktop/custom_icon_store.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/path.h"
#include "base/reason.h"
#include "platform/image/png_encoder.h"
#include "platform/system/file_system.h"
#include "platform/system/glib_handles.h"

namespace platform {

namespace {

constexpr const char* CUSTOM_ICON_ATTRIBUTE = "metadata::custom-icon";
// Which file an icon of ours was set on: device, inode and modification time.
// GIO keeps metadata by path, so a file made anew under the same name (or
// moved over it, or edited) would otherwise inherit the old icon.
constexpr const char* ICON_FILE_ATTRIBUTE = "metadata::snapglyph-icon-of";
// The icon that is to be checked again (markIconForAnotherCheck).
constexpr const char* CHECK_AGAIN_NAME = "snapglyph-check-again-icon";

std::string absolutePath(const std::string& path) {
  return base::isAbsolutePath(path) ? path : base::appendingPathComponent(currentFolder(), path);
}

std::string uriForPath(const std::string& path) {
  return takeGString(g_filename_to_uri(path.c_str(), nullptr, nullptr));
}

std::string checksum(GChecksumType type, const std::string& text) {
  return takeGString(
      g_compute_checksum_for_string(type, text.c_str(), static_cast<gssize>(text.size())));
}

constexpr const char* ICON_STORE_DOMAIN = "org.dravik.snapGlyph.icon";
constexpr int ICON_STORE_FAILED = 1;
constexpr int ICON_STORE_BUS_NAME_GONE = 2;
constexpr int ICON_STORE_UNAVAILABLE = 3;

// Why GIO refuses metadata: without a session bus it has no metadata service
// to ask, and with one but without gvfs there is none either.
std::string whyMetadataIsUnavailable() {
  GErrorOwner error;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) return "no desktop session bus";
  return "the desktop's file metadata service (gvfs) is not available";
}

void fail(base::ErrorValue* error, const std::string& description, int code = ICON_STORE_FAILED) {
  base::setError(error, {ICON_STORE_DOMAIN, code, description, {}});
}

}  // namespace

std::string fileIdentity(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
}

std::string thumbnailModificationTime(const struct timespec& modified) {
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%06ld", static_cast<long long>(modified.tv_sec),
                modified.tv_nsec / 1000);
  return text;
}

namespace {

// The tEXt chunks of a freedesktop thumbnail for the file: its URI and
// modification time, which file managers check before they use one, and the
// file's identity, which tells snapglyph-thumbnailer that a file made anew
// within the same second is not the one the icon was made for.
PngOptions thumbnailOptions(const std::string& path, const std::string& uri) {
  PngOptions options;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0)
    options.textChunks = {{"Thumb::URI", uri},
                          {"Thumb::MTime", thumbnailModificationTime(info.st_mtim)},
                          {"Software", "snapGlyph"},
                          {ICON_FILE_CHUNK, fileIdentity(path)}};
  return options;
}

// Thumbnail entries keyed by the MD5 of the file's URI: "x-large" (512 px,
// the icon's own PNG), "large" (256 px) and "normal" (128 px). Returns why
// one could not be written ("" when all were).
std::string writeThumbnails(const Image& icon, const std::string& iconPng,
                            const PngOptions& options, const std::string& uri) {
  if (options.textChunks.empty()) return "the file's identity cannot be read";
  std::string cache =
      base::appendingPathComponent(base::xdgFolder("XDG_CACHE_HOME", ".cache"), "thumbnails");
  std::string name = checksum(G_CHECKSUM_MD5, uri) + ".png";
  std::string problem;
  auto write = [&](const std::string& folder, const std::optional<std::string>& png) {
    std::string reason;
    bool written =
        png && createFolderWithParents(folder, true, &reason) &&
        writeFileAtomically(base::appendingPathComponent(folder, name), *png, &reason, 0600);
    if (!written && problem.empty())
      problem = folder + ": " + (png ? reason : std::string("cannot encode the thumbnail"));
  };
  write(base::appendingPathComponent(cache, "x-large"), iconPng);
  // "large" for 256 px views; "normal" (128 px) is what Thunar reads at its
  // default zoom.
  for (auto [folder, side] : {std::pair{"large", 256}, std::pair{"normal", 128}}) {
    auto scaled = icon.scaledTo(side, side);
    write(base::appendingPathComponent(cache, folder),
          scaled ? encodePng(*scaled, options) : std::nullopt);
  }
  return problem;
}

}  // namespace

std::string iconsFolder() {
  return base::appendingPathComponent(base::xdgFolder("XDG_DATA_HOME", ".local/share"),
                                      "snapGlyph/icons");
}

// The icons show captured pages, which may be private: the folder and its
// files are the user's alone, also when an earlier version made them open.
bool prepareIconsFolder(std::string* reason) {
  std::string icons = iconsFolder();
  // Icons go into the folder itself, never through a link to another one
  // (whose mode the next lines would change).
  for (const std::string& folder : {base::deletingLastPathComponent(icons), icons}) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      base::setReason(reason, folder + " is not a folder (a symbolic link is not followed)");
      return false;
    }
  }
  if (!createFolderWithParents(icons, true, reason)) return false;
  ::chmod(base::deletingLastPathComponent(icons).c_str(), 0700);
  ::chmod(icons.c_str(), 0700);
  // What a killed run had staged here and in the thumbnail folders goes,
  // once a run. Icons are stored from background threads too.
  static std::once_flag cleaned;
  std::call_once(cleaned, [&icons] {
    removeAbandonedTemporaryFiles(icons);
    std::string cache =
        base::appendingPathComponent(base::xdgFolder("XDG_CACHE_HOME", ".cache"), "thumbnails");
    for (const char* size : {"normal", "large", "x-large"})
      removeAbandonedTemporaryFiles(base::appendingPathComponent(cache, size));
  });
  return true;
}

// GVfs also prints the errors it hands back (a metadata daemon that went
// away); they are reported, or tried again, here: not twice.
// Icons are stored from background threads too.
void quietGvfsWarnings() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    g_log_set_handler(
        "GVFS", G_LOG_LEVEL_WARNING, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {},
        nullptr);
  });
}

bool setAttributes(const std::string& target, const std::string& iconUri,
                   const std::string& identity, GErrorOwner* error) {
  quietGvfsWarnings();
  GObjectPtr<GFile> file(g_file_new_for_path(target.c_str()));
  GObjectPtr<GFileInfo> info(g_file_info_new());
  g_file_info_set_attribute_string(info.get(), CUSTOM_ICON_ATTRIBUTE, iconUri.c_str());
  g_file_info_set_attribute_string(info.get(), ICON_FILE_ATTRIBUTE, identity.c_str());
  return g_file_set_attributes_from_info(file.get(), info.get(), G_FILE_QUERY_INFO_NONE, nullptr,
                                         error->out());
}

namespace {

// File managers read a file's metadata when they list it, and again when the
// file changes; a change of its metadata alone reaches none of them (Nemo
// kept the generic icon of a file it had listed five seconds before the
// icon was set). Setting the file's mode to what it is makes the kernel tell
// the folder's watchers that its attributes changed, and touches neither
// its content nor its modification time. A file of another owner stays as
// it is (the call is refused).
void announceAttributeChange(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) (void)::chmod(path.c_str(), info.st_mode & 07777);
}

// What every name the metadata gives an icon begins with: the stored
// file's name without ".png", and "-".
std::string linkStem(const std::string& iconFile) {
  return iconFile.substr(0, iconFile.size() - 4) + "-";
}

// The name the file's metadata gives its icon: a name of this setting's own
// beside the stored file (a hard link to it, so no second copy), since file
// managers keep an icon they have drawn by its address (Nemo went on showing
// the old image of an icon file replaced under the same name). Empty when
// the folder takes no hard link: the metadata names the stored file then.
std::string linkForThisSetting(const std::string& staged, const std::string& iconFile) {
  GCharPtr unique(g_uuid_string_random());
  std::string link = linkStem(iconFile) + unique.get() + ".png";
  return ::link(staged.c_str(), link.c_str()) == 0 ? link : std::string();
}

// The file the metadata names as the file's icon ("" when none).
std::string iconFileInMetadata(const std::string& target) {
  GObjectPtr<GFile> file(g_file_new_for_path(target.c_str()));
  GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), CUSTOM_ICON_ATTRIBUTE,
                                               G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  const char* uri =
      info ? g_file_info_get_attribute_string(info.get(), CUSTOM_ICON_ATTRIBUTE) : nullptr;
  GCharPtr path(uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr);
  return path ? path.get() : "";
}

// Removes the name the setting before gave the icon (previous), unless the
// metadata names it again (another setting of the same file came last).
// Only a name of that kind goes: never the stored file, nor an icon someone
// else set.
void removeEarlierLink(const std::string& iconFile, const std::string& target,
                       const std::string& previous, const std::string& own) {
  std::string stem = linkStem(iconFile);
  bool earlierLink = previous.size() > stem.size() + 4 && previous.rfind(stem, 0) == 0 &&
                     previous.compare(previous.size() - 4, 4, ".png") == 0 &&
                     previous.find('/', stem.size()) == std::string::npos;
  if (!earlierLink || previous == own || previous == iconFileInMetadata(target)) return;
  ::unlink(previous.c_str());
}

}  // namespace

std::string customIconFileForPath(const std::string& path) {
  std::string icons = iconsFolder();
  // One icon file per target path: setting an icon again replaces it.
  return base::appendingPathComponent(
      icons, checksum(G_CHECKSUM_SHA256, uriForPath(absolutePath(path))) + ".png");
}

bool iconStoreErrorIsTransient(const base::ErrorValue& error) {
  return error.domain == ICON_STORE_DOMAIN && error.code == ICON_STORE_BUS_NAME_GONE;
}

bool iconStoreIsUnavailable(const base::ErrorValue& error) {
  return error.domain == ICON_STORE_DOMAIN && error.code == ICON_STORE_UNAVAILABLE;
}

bool fileHasCustomIconAttribute(const std::string& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GErrorOwner error;
  std::string attributes = std::string(CUSTOM_ICON_ATTRIBUTE) + "," + ICON_FILE_ATTRIBUTE;
  GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), attributes.c_str(),
                                               G_FILE_QUERY_INFO_NONE, nullptr, error.out()));
  if (!info) return false;
  const char* icon = g_file_info_get_attribute_string(info.get(), CUSTOM_ICON_ATTRIBUTE);
  if (!icon || !*icon) return false;
  // An icon someone else set always counts; one of ours only while the file
  // is the one it was made for.
  std::string ours = uriForPath(iconsFolder()) + "/";
  if (std::string(icon).rfind(ours, 0) != 0) return true;
  const char* madeFor = g_file_info_get_attribute_string(info.get(), ICON_FILE_ATTRIBUTE);
  return madeFor && *madeFor && madeFor == fileIdentity(absolutePath(path));
}

bool setFileMetadataText(const std::string& path, const std::string& name,
                         const std::string& value) {
  quietGvfsWarnings();
  GObjectPtr<GFile> file(g_file_new_for_path(absolutePath(path).c_str()));
  std::string attribute = "metadata::" + name;
  return g_file_set_attribute_string(file.get(), attribute.c_str(), value.c_str(),
                                     G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
}

std::optional<std::string> fileMetadataText(const std::string& path, const std::string& name) {
  GObjectPtr<GFile> file(g_file_new_for_path(absolutePath(path).c_str()));
  std::string attribute = "metadata::" + name;
  GObjectPtr<GFileInfo> info(
      g_file_query_info(file.get(), attribute.c_str(), G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  const char* value =
      info ? g_file_info_get_attribute_string(info.get(), attribute.c_str()) : nullptr;
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<struct timespec> iconSetAt(const std::string& path) {
  std::string icon = iconFileInMetadata(absolutePath(path));
  std::string ours = iconsFolder() + "/";
  struct stat info {};
  if (icon.rfind(ours, 0) != 0 || ::stat(icon.c_str(), &info) != 0) return std::nullopt;
  return info.st_mtim;
}

// The mark holds the name the metadata gave the icon when it was marked:
// every setting names the icon anew (linkForThisSetting), so a page icon
// set later is not taken for the mark.
bool markIconForAnotherCheck(const std::string& path) {
  std::string icon = iconFileInMetadata(absolutePath(path));
  return !icon.empty() && setFileMetadataText(path, CHECK_AGAIN_NAME, icon);
}

bool iconAwaitsAnotherCheck(const std::string& path) {
  auto marked = fileMetadataText(path, CHECK_AGAIN_NAME);
  return marked && !marked->empty() && *marked == iconFileInMetadata(absolutePath(path));
}

bool storeIconFile(const Image& icon, const std::string& path, base::ErrorValue* error) {
  std::string target = absolutePath(path);
  auto png = encodePng(icon, thumbnailOptions(target, uriForPath(target)));
  std::string iconFile = customIconFileForPath(target);
  std::string reason;
  if (!png || !prepareIconsFolder(&reason) || !writeFileAtomically(iconFile, *png, &reason, 0600)) {
    fail(error, png ? "Cannot write the icon file: " + reason : "Cannot encode the icon as PNG");
    return false;
  }
  return true;
}

bool setCustomIcon(const Image& icon, const std::string& path, base::ErrorValue* error,
                   std::string* thumbnailProblem) {
  std::string target = absolutePath(path);
  std::string uri = uriForPath(target);
  if (uri.empty()) {
    fail(error, "Cannot make a URI of the path");
    return false;
  }
  // The icon's PNG carries the thumbnail chunks too, so it serves as the
  // 512 px thumbnail as it is.
  PngOptions options = thumbnailOptions(target, uri);
  auto png = encodePng(icon, options);
  if (!png) {
    fail(error, "Cannot encode the icon as PNG");
    return false;
  }
  std::string iconFile = customIconFileForPath(target);
  std::string reason;
  if (!prepareIconsFolder(&reason)) {
    fail(error, "Cannot create the icon folder: " + reason);
    return false;
  }
  // The new icon goes to a name of its own first (two runs on one file
  // never share it), so a refused attribute leaves an earlier icon as it was.
  auto staged = writeTemporaryFileBeside(iconFile, *png, 0600, &reason);
  if (!staged) {
    fail(error, "Cannot write the icon file: " + reason);
    return false;
  }
  std::string identity = fileIdentity(target);
  std::string previous = iconFileInMetadata(target);
  std::string link = linkForThisSetting(*staged, iconFile);
  GErrorOwner gerror;
  bool set = setAttributes(target, uriForPath(link.empty() ? iconFile : link), identity, &gerror);
  if (!set) {
    ::unlink(staged->c_str());
    if (!link.empty()) ::unlink(link.c_str());
    // A daemon that went away (before or while it was asked) is tried again.
    bool gone = gerror.matches(G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                gerror.matches(G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
    if (gerror.matches(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
      fail(error, whyMetadataIsUnavailable(), ICON_STORE_UNAVAILABLE);
    else
      fail(error, gerror.message(), gone ? ICON_STORE_BUS_NAME_GONE : ICON_STORE_FAILED);
    return false;
  }
  if (::rename(staged->c_str(), iconFile.c_str()) != 0) {
    ::unlink(staged->c_str());
    fail(error, "Cannot move the icon file into place");
    return false;
  }
  removeEarlierLink(iconFile, target, previous, link);
  std::string problem = writeThumbnails(icon, *png, options, uri);
  if (!problem.empty()) base::setReason(thumbnailProblem, problem);
  announceAttributeChange(target);
  return true;
}

}  // namespace platform

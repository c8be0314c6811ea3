#include "platform/custom_icon_store.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>

#include "platform/file_system.h"
#include "platform/gobject_ptr.h"
#include "platform/path.h"
#include "platform/png_encoder.h"

namespace platform {

namespace {

constexpr const char* CUSTOM_ICON_ATTRIBUTE = "metadata::custom-icon";

std::string xdgFolder(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;
  return appendingPathComponent(homeFolder(), fallbackUnderHome);
}

std::string absolutePath(const std::string& path) {
  if (isAbsolutePath(path)) return path;
  char* cwd = ::getcwd(nullptr, 0);
  std::string out = appendingPathComponent(cwd ? cwd : "/", path);
  std::free(cwd);
  return out;
}

std::string uriForPath(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

std::string checksum(GChecksumType type, const std::string& text) {
  gchar* sum = g_compute_checksum_for_string(type, text.c_str(), static_cast<gssize>(text.size()));
  std::string out = sum;
  g_free(sum);
  return out;
}

void fail(ErrorValue* error, const std::string& description) {
  if (error) *error = ErrorValue{"org.dravik.snapGlyph.icon", 1, description, {}};
}

// The tEXt chunks of a freedesktop thumbnail for the file: its URI and
// modification time, which file managers check before they use one.
PngOptions thumbnailOptions(const std::string& path, const std::string& uri) {
  PngOptions options;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0)
    options.textChunks = {{"Thumb::URI", uri},
                          {"Thumb::MTime", std::to_string(info.st_mtime)},
                          {"Software", "snapGlyph"}};
  return options;
}

// Thumbnail entries keyed by the MD5 of the file's URI: "x-large" (512 px,
// the icon's own PNG) and "large" (256 px).
void writeThumbnails(const Image& icon, const std::string& iconPng, const PngOptions& options,
                     const std::string& uri) {
  if (options.textChunks.empty()) return;
  std::string cache = appendingPathComponent(xdgFolder("XDG_CACHE_HOME", ".cache"), "thumbnails");
  std::string name = checksum(G_CHECKSUM_MD5, uri) + ".png";
  std::string xlarge = appendingPathComponent(cache, "x-large");
  if (createFolderWithParents(xlarge, true, nullptr))
    writeFileAtomically(appendingPathComponent(xlarge, name), iconPng, nullptr);
  std::string large = appendingPathComponent(cache, "large");
  auto scaled = icon.scaledTo(256, 256);
  if (!scaled || !createFolderWithParents(large, true, nullptr)) return;
  if (auto png = encodePng(*scaled, options))
    writeFileAtomically(appendingPathComponent(large, name), *png, nullptr);
}

}  // namespace

std::string customIconFileForPath(const std::string& path) {
  std::string icons =
      appendingPathComponent(xdgFolder("XDG_DATA_HOME", ".local/share"), "snapGlyph/icons");
  // One icon file per target path: setting an icon again replaces it.
  return appendingPathComponent(
      icons, checksum(G_CHECKSUM_SHA256, uriForPath(absolutePath(path))) + ".png");
}

bool fileHasCustomIconAttribute(const std::string& path) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GErrorOwner error;
  GObjectPtr<GFileInfo> info(g_file_query_info(file.get(), CUSTOM_ICON_ATTRIBUTE,
                                               G_FILE_QUERY_INFO_NONE, nullptr, error.out()));
  if (!info) return false;
  const char* value = g_file_info_get_attribute_string(info.get(), CUSTOM_ICON_ATTRIBUTE);
  return value && *value;
}

bool setCustomIcon(const Image& icon, const std::string& path, ErrorValue* error) {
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
  if (!createFolderWithParents(deletingLastPathComponent(iconFile), false, &reason)) {
    fail(error, "Cannot create the icon folder: " + reason);
    return false;
  }
  // The new icon goes to a temporary name first, so a refused attribute
  // leaves an earlier icon of the file as it was.
  std::string staged = iconFile + ".new";
  if (!writeFileAtomically(staged, *png, &reason)) {
    fail(error, "Cannot write the icon file: " + reason);
    return false;
  }
  GObjectPtr<GFile> file(g_file_new_for_path(target.c_str()));
  GErrorOwner gerror;
  if (!g_file_set_attribute_string(file.get(), CUSTOM_ICON_ATTRIBUTE, uriForPath(iconFile).c_str(),
                                   G_FILE_QUERY_INFO_NONE, nullptr, gerror.out())) {
    ::unlink(staged.c_str());
    fail(error, gerror.message());
    return false;
  }
  if (::rename(staged.c_str(), iconFile.c_str()) != 0) {
    ::unlink(staged.c_str());
    fail(error, "Cannot move the icon file into place");
    return false;
  }
  writeThumbnails(icon, *png, options, uri);
  return true;
}

}  // namespace platform

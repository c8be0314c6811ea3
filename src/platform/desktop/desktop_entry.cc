/*
 * Turns the text of a link entry into a URL and an icon. The file reader caps the size and hands
 * the text to the text reader, which strips KDE's flags, has GLib parse the result, then checks
 * the type and the address in that order; a failed step gives a reason and no link. Renewing the
 * trust is a separate path that changes only the file's metadata.
 */
#include "platform/desktop/desktop_entry.h"

#include <gio/gio.h>
#include <glib.h>

#include "base/reason.h"
#include "platform/system/digest.h"
#include "platform/system/file_system.h"
#include "platform/system/glib_handles.h"

namespace platform {

namespace {

// Link files are small; a larger file is no link file of a desktop's.
constexpr size_t MOST_ENTRY_BYTES = 1 << 20;
constexpr const char* GROUP = "Desktop Entry";

// KDE writes its own flags after key names (URL[$e]= for "expand
// variables", [$i] for "immutable"), which GLib's parser refuses as key
// names; they are dropped, and nothing is expanded.
std::string withoutKdeFlags(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t equals = line.find('=');
    size_t flag = line.find("[$");
    // Only a flag before the first "=" is part of the key; a "[$" in the value stays. In
    // "URL[$e]=x" the flag starts at 3, closes at 6 and "=" is at 7, so four characters go and
    // "URL=x" is left.
    if (flag != std::string::npos && equals != std::string::npos && flag < equals) {
      size_t close = line.find(']', flag);
      if (close != std::string::npos && close < equals) line.erase(flag, close + 1 - flag);
    }
    out += line;
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace

std::optional<DesktopLink> readDesktopLink(const std::string& path, std::string* reason) {
  auto read = readFileLimited(path, MOST_ENTRY_BYTES, reason);
  if (!read) return std::nullopt;
  return desktopLinkOfText(*read, reason);
}

std::optional<DesktopLink> desktopLinkOfText(const std::string& entry, std::string* reason) {
  std::string text = withoutKdeFlags(entry);
  GKeyFilePtr file(g_key_file_new());
  GErrorOwner error;
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE,
                                 error.out())) {
    base::setReason(reason, std::string("it is not a desktop entry (") + error.message() + ")");
    return std::nullopt;
  }
  GCharPtr type(g_key_file_get_string(file.get(), GROUP, "Type", nullptr));
  // GLib returns null for a missing key, and a std::string must not be made from null, so the null
  // test comes first.
  if (!type || std::string(type.get()) != "Link") {
    base::setReason(reason, "it is a desktop entry, but not of Type=Link");
    return std::nullopt;
  }
  GCharPtr url(g_key_file_get_string(file.get(), GROUP, "URL", nullptr));
  if (!url || !*url.get()) {
    base::setReason(reason, "its desktop entry has no URL=");
    return std::nullopt;
  }
  GCharPtr icon(g_key_file_get_string(file.get(), GROUP, "Icon", nullptr));
  return DesktopLink{url.get(), icon ? icon.get() : ""};
}

void renewDesktopEntryTrust(const std::string& path, const std::string& before,
                            const std::string& after) {
  constexpr const char* CHECKSUM = "metadata::xfce-exe-checksum";
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GObjectPtr<GFileInfo> info(
      g_file_query_info(file.get(), CHECKSUM, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  // The string belongs to info, which has to outlive the comparison below. A failed query counts
  // as no checksum.
  const char* trusted = info ? g_file_info_get_attribute_string(info.get(), CHECKSUM) : nullptr;
  // A stored checksum that doesn't match before is left alone, so a rewrite can't give trust to an
  // entry that had none.
  if (!trusted || trusted != sha256Hex(before)) return;
  g_file_set_attribute_string(file.get(), CHECKSUM, sha256Hex(after).c_str(),
                              G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
}

}  // namespace platform

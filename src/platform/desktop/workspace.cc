/*
 * Passes a URL or a local path to GIO and waits for the answer. Both functions hold the GError in
 * a local owner, but only moveToTrash passes its message on.
 */
#include "platform/desktop/workspace.h"

#include <gio/gio.h>

#include "base/reason.h"
#include "platform/system/glib_handles.h"

namespace platform {

bool openURL(const std::string& url) {
  GErrorOwner error;
  return g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out());
}

bool moveToTrash(const std::string& path, std::string* reason) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GErrorOwner error;
  if (g_file_trash(file.get(), nullptr, error.out())) return true;
  base::setReason(reason, error.message());
  return false;
}

}  // namespace platform

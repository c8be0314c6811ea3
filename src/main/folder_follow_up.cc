/*
 * Limits how often a watched folder is looked at again, and picks out link files whose version
 * differs from the one remembered in seen_.
 */
#include "main/folder_follow_up.h"

#include "base/path.h"

namespace app {

bool FolderFollowUp::lookDue() {
  if (!watch_.takeChanges() || looks_ >= MAX_LOOKS) return false;
  ++looks_;
  return true;
}

std::vector<std::string> FolderFollowUp::newOrChanged(const std::vector<std::string>& linkFiles) {
  std::vector<std::string> out;
  for (const std::string& path : linkFiles) {
    // Skipped without touching seen_, so a later call can still return the file.
    if (watch_.beingWritten(base::lastPathComponent(path))) continue;
    auto version = platform::fileVersion(path);
    if (!version) continue;
    auto known = seen_.find(path);
    if (known != seen_.end() && known->second == *version) continue;
    seen_[path] = *version;
    out.push_back(path);
  }
  return out;
}

}  // namespace app

/*
 * Decides when a watched folder deserves another look and which listed files that look should
 * take, remembering each file's version.
 */
#include "app/folder_follow_up.h"

#include "base/path.h"

namespace app {

bool FolderFollowUp::lookDue() {
  if (!watch_.takeChanges() || looks_ >= MAX_LOOKS) return false;
  ++looks_;
  return true;
}

std::vector<iconify::LinkFile> FolderFollowUp::newOrChanged(
    const std::vector<iconify::LinkFile>& linkFiles) {
  std::vector<iconify::LinkFile> out;
  for (const iconify::LinkFile& link : linkFiles) {
    // Skipped before seen_ is updated, so a later look still takes the file.
    if (watch_.beingWritten(base::lastPathComponent(link.path))) continue;
    if (!link.version) continue;
    auto known = seen_.find(link.path);
    if (known != seen_.end() && known->second == *link.version) continue;
    seen_[link.path] = *link.version;
    out.push_back(link);
  }
  return out;
}

}  // namespace app

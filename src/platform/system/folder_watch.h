// What happened in one folder since it was last asked (inotify): an entry
// made, written, moved in or out, deleted, or its attributes changed. A run
// that the folder's watch started keeps one open so that it also takes the
// files that arrive while it works.
#pragma once

#include <set>
#include <string>

#include "platform/system/unique_fd.h"

namespace platform {

class FolderWatch {
 public:
  // Watches folder from now on; watching() is false when it cannot (no
  // inotify, no such folder, the user's watch limit reached).
  explicit FolderWatch(const std::string& folder);

  bool watching() const { return static_cast<bool>(fd_); }

  // Reads what came since the last call without waiting; true when anything
  // changed in the folder (or the events overflowed the kernel's queue, or
  // the folder itself went away: a look is due either way).
  bool takeChanges();

  // Whether a writer wrote into the entry and has not closed it yet, as far
  // as the events read so far tell: it may be only partly written.
  bool beingWritten(const std::string& name) const { return beingWritten_.count(name) > 0; }

 private:
  UniqueFd fd_;
  std::set<std::string> beingWritten_;
};

}  // namespace platform

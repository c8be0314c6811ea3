// An advisory lock on a folder (flock on the folder itself) that runs on the
// same folder hold while they work, so that a run the folder's watch starts
// can wait for a run already at work there (a run by hand, a right-click
// action) instead of being started again by each icon that run sets.
#pragma once

#include <string>

#include "platform/system/unique_fd.h"

namespace platform {

class FolderLock {
 public:
  enum class Kind {
    Shared,     // held by every run on the folder; waits only while a run takes the lock below
    WaitAlone,  // waits until no other run holds the folder, then is held as Shared
  };
  // Blocks until the lock is had; holds nothing when the folder cannot be
  // opened or locked (a run goes on without it).
  FolderLock(const std::string& folder, Kind kind);

  bool held() const { return static_cast<bool>(fd_); }

  // Whether another process waits to take the lock alone (a run that the
  // folder's watch started, which looks at the folder once it has it), as
  // the kernel's list of locks says.
  bool othersWait() const;

 private:
  UniqueFd fd_;
};

}  // namespace platform

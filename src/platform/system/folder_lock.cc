#include "platform/system/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace platform {

namespace {

bool lockRetrying(int fd, int operation) {
  int result;
  do result = ::flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

FolderLock::FolderLock(const std::string& folder, Kind kind)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (!fd_) return;
  // Taken alone once, then shared: the wait is for runs already at work,
  // and later runs need not wait for this one.
  if (kind == Kind::WaitAlone && !lockRetrying(fd_.get(), LOCK_EX)) {
    fd_.reset();
    return;
  }
  if (!lockRetrying(fd_.get(), LOCK_SH)) fd_.reset();
}

}  // namespace platform

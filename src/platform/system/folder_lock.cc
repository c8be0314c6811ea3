#include "platform/system/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool FolderLock::othersWait() const {
  struct stat info {};
  if (!fd_ || ::fstat(fd_.get(), &info) != 0) return false;
  char file[64];
  std::snprintf(file, sizeof file, " %02x:%02x:%llu ", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks) return false;
  // A waiter's line: "2: -> FLOCK  ADVISORY  WRITE 5678 fe:00:247066 0 EOF".
  bool waiting = false;
  char line[256];
  while (!waiting && std::fgets(line, sizeof line, locks))
    waiting = std::strstr(line, "-> FLOCK") && std::strstr(line, file);
  std::fclose(locks);
  return waiting;
}

}  // namespace platform

#include "platform/system/file_reference.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <climits>

namespace platform {

namespace {
constexpr const char* DELETED_SUFFIX = " (deleted)";
// Descriptors kept free of references for everything else a run opens.
constexpr rlim_t RESERVED_DESCRIPTORS = 256;
size_t liveReferences = 0;

bool withinBudget() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur == RLIM_INFINITY) return true;
  return limit.rlim_cur > RESERVED_DESCRIPTORS &&
         liveReferences < limit.rlim_cur - RESERVED_DESCRIPTORS;
}
}  // namespace

FileReference& FileReference::operator=(FileReference&& other) noexcept {
  if (this != &other) {
    if (fd_) --liveReferences;
    fd_ = std::move(other.fd_);
    path_ = std::move(other.path_);
  }
  return *this;
}

FileReference::~FileReference() {
  if (fd_) --liveReferences;
}

std::optional<FileReference> FileReference::make(const std::string& path) {
  if (!withinBudget()) return std::nullopt;
  UniqueFd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (!fd) return std::nullopt;
  ++liveReferences;
  // Compare against the kernel's own spelling of the path, so that only a
  // real move reads as "changed".
  FileReference reference(std::move(fd), path);
  bool ignored = false;
  if (auto current = reference.resolve(&ignored)) reference.path_ = *current;
  return reference;
}

std::optional<std::string> FileReference::resolve(bool* changed) const {
  std::string link = "/proc/self/fd/" + std::to_string(fd_.get());
  char buffer[PATH_MAX + 1];
  ssize_t n = ::readlink(link.c_str(), buffer, PATH_MAX);
  if (n <= 0) return std::nullopt;
  std::string current(buffer, static_cast<size_t>(n));
  std::string suffix = DELETED_SUFFIX;
  if (current.size() >= suffix.size() &&
      current.compare(current.size() - suffix.size(), suffix.size(), suffix) == 0) {
    // The name is gone; a file that merely ends in " (deleted)" still exists.
    if (::faccessat(AT_FDCWD, current.c_str(), F_OK, 0) != 0) return std::nullopt;
  }
  if (changed) *changed = current != path_;
  return current;
}

void raiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace platform

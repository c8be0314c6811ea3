/*
 * Wraps POSIX file calls so that failures come back as false or an absent value, with the errno
 * text where the caller gave a reason pointer. Descriptors sit in UniqueFd, so early returns close
 * them.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/path.h"
#include "platform/unique_fd.h"

namespace platform {

// stat follows symbolic links, so a dangling link counts as missing. *isDirectory is set only when
// the result is true.
bool fileExistsAtPath(const std::string& path, bool* isDirectory) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return false;
  if (isDirectory) *isDirectory = S_ISDIR(info.st_mode);
  return true;
}

std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    // The folder's own entry and its parent's are left out; the other names keep readdir's order,
    // which is not sorted.
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

std::optional<std::string> readFileLimited(const std::string& path, size_t maxBytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // This refuses a large file before reading it. The loop checks again because the file may grow
  // meanwhile; exactly maxBytes still passes.
  if (static_cast<uint64_t>(info.st_size) > maxBytes) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > maxBytes) return std::nullopt;
  }
  return bytes;
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* reason) {
  // The temporary file lies beside the target because rename cannot cross file systems.
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(::mkstemp(temp.data()));
  if (!fd) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The reason is taken before unlink, which may change errno.
      if (reason) *reason = std::strerror(errno);
      ::unlink(temp.c_str());
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  ::fchmod(fd.get(), 0644);
  fd.reset();
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    if (reason) *reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool createFolderWithParents(const std::string& path, bool privateFolders, std::string* reason) {
  bool isDirectory = false;
  if (fileExistsAtPath(path, &isDirectory)) {
    if (isDirectory) return true;
    if (reason) *reason = "Not a directory";
    return false;
  }
  // Parents are made first: with only /a present, /a/b/c makes /a/b and then itself.
  std::string parent = deletingLastPathComponent(path);
  if (!parent.empty() && parent != path && !createFolderWithParents(parent, privateFolders, reason))
    return false;
  // EEXIST is accepted, as another process may have made the folder since the check above.
  if (::mkdir(path.c_str(), privateFolders ? 0700 : 0755) != 0 && errno != EEXIST) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace platform

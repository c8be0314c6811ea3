/*
 * Queries and changes files through POSIX calls; failure comes back as an absent or false result,
 * often with a reason text. Replacing a file takes two steps: writeTemporaryFileBeside stages the
 * bytes in the target's own folder, then writeFileAtomically or rewriteFile renames the staged
 * file over the target, or unlinks it when a later step fails. rewriteFile first goes through
 * rewritableFile, the checks that mayRewriteFile runs alone. Staged names carry the writer's
 * process id, by which removeAbandonedTemporaryFiles tells leftovers from work in progress.
 */
#include "platform/system/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/path.h"
#include "base/reason.h"
#include "base/write_all.h"
#include "platform/system/unique_fd.h"

namespace platform {

std::optional<FileVersion> fileVersion(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // The modification time becomes one count of nanoseconds: 2 s and 5 ns give 2000000005.
  return FileVersion{info.st_dev, info.st_ino, static_cast<unsigned long long>(info.st_size),
                     info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

std::string currentFolder() {
  // With a null buffer getcwd allocates one of the needed size, so it is freed here; free accepts
  // the null of a failed call.
  char* cwd = ::getcwd(nullptr, 0);
  std::string out = cwd ? cwd : "/";
  std::free(cwd);
  return out;
}

std::string whyPathIsNotUsersOwn(const std::string& path) {
  for (std::string at = path;; at = base::deletingLastPathComponent(at)) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) return at + " cannot be read";
    // What root owns passes, or no absolute path could: the walk ends at "/", which normally is
    // root's.
    if (info.st_uid != 0 && info.st_uid != ::geteuid()) return at + " belongs to another user";
    if (info.st_mode & S_IWOTH) return at + " may be written to by every user";
    if (at == "/" || at.empty()) break;
  }
  return {};
}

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
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return names;
}

std::optional<std::string> readFileLimited(const std::string& path, size_t maxBytes,
                                           std::string* reason) {
  // O_NONBLOCK: opening a FIFO does not wait for a writer.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    base::setReason(reason, std::strerror(errno));
    return std::nullopt;
  }
  struct stat info {};
  // Type and size are taken from the open descriptor, not the path, so they describe the very file
  // that is read below even if the name is moved meanwhile.
  if (::fstat(fd.get(), &info) != 0) {
    base::setReason(reason, std::strerror(errno));
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    base::setReason(reason, S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
    return std::nullopt;
  }
  auto tooLarge = [&] {
    base::setReason(reason,
                    "it is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB");
    return std::nullopt;
  };
  if (static_cast<uint64_t>(info.st_size) > maxBytes) return tooLarge();
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      base::setReason(reason, std::strerror(errno));
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    // Checked again after each piece, since a file can grow while it is read and some, such as
    // those in /proc, report size 0. At most one buffer of 64 KiB is held beyond the limit.
    if (bytes.size() > maxBytes) return tooLarge();
  }
  return bytes;
}

std::optional<std::string> writeTemporaryFileBeside(const std::string& path, std::string_view bytes,
                                                    unsigned mode, std::string* reason) {
  std::string folder = base::deletingLastPathComponent(path);
  std::string temp = base::appendingPathComponent(
      folder.empty() ? "." : folder,
      std::string(TEMPORARY_FILE_PREFIX) + std::to_string(::getpid()) + "-XXXXXX");
  // mkstemp replaces the six X's inside temp itself, so temp holds the real name afterwards. It
  // creates the file for its owner alone; fchmod then sets the requested mode exactly, whatever
  // the umask.
  UniqueFd fd(::mkstemp(temp.data()));
  if (!fd) {
    base::setReason(reason, std::strerror(errno));
    return std::nullopt;
  }
  if (!base::writeAll(fd.get(), bytes) || ::fchmod(fd.get(), mode) != 0) {
    // The reason is taken before unlink, which may overwrite errno.
    base::setReason(reason, std::strerror(errno));
    ::unlink(temp.c_str());
    return std::nullopt;
  }
  // Closed by hand because some file systems report a failed write only at close; release keeps
  // fd's destructor from closing the number again.
  if (::close(fd.release()) != 0) {
    base::setReason(reason, std::strerror(errno));
    ::unlink(temp.c_str());
    return std::nullopt;
  }
  return temp;
}

int removeAbandonedTemporaryFiles(const std::string& folder) {
  auto names = contentsOfDirectory(folder);
  if (!names) return 0;
  int removed = 0;
  const std::string prefix = TEMPORARY_FILE_PREFIX;
  for (const std::string& name : *names) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // The writer's process id, then "-" and mkstemp's six characters.
    size_t dash = name.find('-', prefix.size());
    // In ".snapGlyph-1234-abcdef" the prefix takes 11 characters and the second dash is at 15, so
    // the size must be 22. Names of another shape are not staged files and stay.
    if (dash == std::string::npos || dash == prefix.size() || name.size() != dash + 7) continue;
    std::string digits = name.substr(prefix.size(), dash - prefix.size());
    // Nine digits at most keep the number within stol and a 32-bit pid_t.
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    // Signal 0 delivers nothing and only probes. ESRCH alone shows the process is gone; EPERM
    // means it exists under another user, so the file stays.
    pid_t writer = static_cast<pid_t>(std::stol(digits));
    // A writer that is still there (or a process that took its number) may
    // be at work on it: it stays.
    if (writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
    std::string path = base::appendingPathComponent(folder, name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

bool appendToFile(const std::string& path, std::string_view bytes) {
  // Without O_CREAT a missing file is an error, not a new file. O_APPEND makes the kernel go to
  // the current end at each write.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  return fd && base::writeAll(fd.get(), bytes);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* reason,
                         unsigned mode) {
  auto temp = writeTemporaryFileBeside(path, bytes, mode, reason);
  if (!temp) return false;
  // The rename replaces the name itself: a symbolic link at path gives way to the new file,
  // whereas rewriteFile follows it to its target.
  if (::rename(temp->c_str(), path.c_str()) != 0) {
    base::setReason(reason, std::strerror(errno));
    ::unlink(temp->c_str());
    return false;
  }
  return true;
}

namespace {

// The file a rewrite of path replaces (links resolved) and its state, when
// it may be rewritten; absent with the reason otherwise.
std::optional<std::pair<std::string, struct stat>> rewritableFile(const std::string& path,
                                                                  std::string* reason) {
  // Resolved first, so that staging and rename happen in the target's folder and the link
  // survives.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) {
    base::setReason(reason, std::strerror(errno));
    return std::nullopt;
  }
  std::string target = resolved;
  std::free(resolved);
  struct stat file {
  }, folder{};
  // For "/notes.txt" the last slash is at 0 and parent comes out empty, which stands for "/"
  // below.
  std::string parent = target.substr(0, target.rfind('/'));
  if (::stat(target.c_str(), &file) != 0 ||
      ::stat(parent.empty() ? "/" : parent.c_str(), &folder) != 0) {
    base::setReason(reason, std::strerror(errno));
    return std::nullopt;
  }
  if (!S_ISREG(file.st_mode)) {
    base::setReason(reason, "it is not a regular file");
    return std::nullopt;
  }
  // A rewrite is a new file renamed over the old one: only a file this
  // user could write in place is rewritten, or it would change hands
  // (root gives a file back to its owner).
  bool root = ::geteuid() == 0;
  // The owner's write bit is tested by itself because access would let root write regardless of
  // it.
  if (!(file.st_mode & S_IWUSR) || (!root && ::access(target.c_str(), W_OK) != 0)) {
    base::setReason(reason, "the file is read-only");
    return std::nullopt;
  }
  // Another user's group-writable file passes the access test but stops here, since the renamed
  // file would belong to this user.
  if (!root && file.st_uid != ::geteuid()) {
    base::setReason(reason, "the file belongs to another user");
    return std::nullopt;
  }
  // Only the owner's bit is looked at; whether this user can create a file in the folder shows
  // when the staging file is made.
  if (!(folder.st_mode & S_IWUSR)) {
    base::setReason(reason, "its folder is read-only");
    return std::nullopt;
  }
  return std::pair{target, file};
}

}  // namespace

bool mayRewriteFile(const std::string& path, std::string* reason) {
  return rewritableFile(path, reason).has_value();
}

bool rewriteFile(const std::string& path, std::string_view bytes, std::string* reason,
                 const std::optional<std::string>& expected) {
  auto rewritable = rewritableFile(path, reason);
  if (!rewritable) return false;
  const auto& [target, file] = *rewritable;
  auto temp = writeTemporaryFileBeside(target, bytes, file.st_mode & 07777, reason);
  if (!temp) return false;
  // But for root, only the group can differ here, as the owner was checked before. A refused chown
  // does not stop the rewrite; the staged file then keeps the group it was created with.
  if (file.st_uid != ::geteuid() || file.st_gid != ::getegid()) {
    int given = ::chown(temp->c_str(), file.st_uid, file.st_gid);
    (void)given;
  }
  // What the new text was made from must still be there: a writer's change
  // meanwhile is not replaced.
  if (expected && readFileLimited(target, expected->size() + 1) != *expected) {
    // A target that is gone or unreadable ends here too, as an absent read never equals expected.
    // The limit of one byte more suffices: for 10 expected bytes, a file of 11 is read and
    // differs, and a longer one reads as absent.
    base::setReason(reason, "it changed meanwhile");
    ::unlink(temp->c_str());
    return false;
  }
  if (::rename(temp->c_str(), target.c_str()) != 0) {
    base::setReason(reason, std::strerror(errno));
    ::unlink(temp->c_str());
    return false;
  }
  return true;
}

bool createFolderWithParents(const std::string& path, bool privateFolders, std::string* reason) {
  bool isDirectory = false;
  if (fileExistsAtPath(path, &isDirectory)) {
    if (isDirectory) return true;
    base::setReason(reason, "Not a directory");
    return false;
  }
  std::string parent = base::deletingLastPathComponent(path);
  // Recursion climbs to the nearest existing ancestor and creates on the way back: with only /a
  // there, /a/b/c makes /a/b, then /a/b/c. An empty parent or one equal to path ends the climb.
  if (!parent.empty() && parent != path && !createFolderWithParents(parent, privateFolders, reason))
    return false;
  // EEXIST is accepted because another process may create the folder between the check above and
  // this call.
  if (::mkdir(path.c_str(), privateFolders ? 0700 : 0755) != 0 && errno != EEXIST) {
    base::setReason(reason, std::strerror(errno));
    return false;
  }
  return true;
}

bool systemDataFolderHas(const std::string& relativePath) {
  for (const std::string& folder :
       base::xdgSystemFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
    if (fileExistsAtPath(base::appendingPathComponent(folder, relativePath))) return true;
  return false;
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  // The type is tested as well, since a folder that may be searched also passes X_OK.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> programOnPath(const std::string& name) {
  // Without PATH, the folders a shell would search.
  const char* searchPath = std::getenv("PATH");
  std::string folders = searchPath ? searchPath : "/usr/local/bin:/usr/bin:/bin";
  // The bound includes folders.size() so that an empty last entry counts: "/bin:" gives "/bin" at
  // 0, then "" at 5, which means the working folder.
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    if (!base::isAbsolutePath(folder))
      folder = base::appendingPathComponent(currentFolder(), folder);
    std::string path = base::standardizePath(base::appendingPathComponent(folder, name));
    if (isExecutableFile(path)) return path;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace platform

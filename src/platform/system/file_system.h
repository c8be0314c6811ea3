// File-system queries the tool's modes rely on.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The working folder ("/" when it cannot be read).
std::string currentFolder();

// Whether anything exists at the path (symbolic links followed); *isDirectory
// tells whether it is a folder.
bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr);

// Whether path names a regular file we may run.
bool isExecutableFile(const std::string& path);

// The first executable file of that name in the folders of PATH, as a
// shell finds it (an empty entry, or a relative one, from the working
// folder; without PATH, /usr/local/bin, /usr/bin and /bin), its path made
// absolute and standardised; absent when none is.
std::optional<std::string> programOnPath(const std::string& name);

// What tells one version of a file from another: a file written anew, moved
// over or edited has another.
struct FileVersion {
  unsigned long long device = 0, inode = 0, size = 0;
  long long modifiedNs = 0;
  bool operator==(const FileVersion&) const = default;
};

// The version of the file at path (symbolic links followed), or absent.
std::optional<FileVersion> fileVersion(const std::string& path);

// Why a program's path is not the user's own, or "" when it is: a folder on
// the way that every user may write to (such as /tmp), or one owned by
// another user, would let someone else put a program there once the build
// is gone. What registers a program for the user's desktop keeps to paths
// of the user's own.
std::string whyPathIsNotUsersOwn(const std::string& path);

// The entry names directly in the folder (hidden ones included, "." and ".."
// left out, in the order the file system gives), or absent when it cannot be read.
std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path);

// Reads a whole file of at most maxBytes; absent when it is missing,
// unreadable, not a regular file (a FIFO or device is never waited for) or
// larger, with the reason in *reason when given.
std::optional<std::string> readFileLimited(const std::string& path, size_t maxBytes,
                                           std::string* reason = nullptr);

// The beginning of the names of the files a writer stages beside the file it
// writes: hidden, so no file manager shows one, and with the writer's
// process id, so a later run can remove what a killed one left.
inline constexpr const char* TEMPORARY_FILE_PREFIX = ".snapGlyph-";

// Writes the bytes to a new file with a unique name in path's folder
// (TEMPORARY_FILE_PREFIX, this process's id, "-" and six random
// characters), with the given mode; returns its path, or absent with the
// reason. Two writers of the same path never share a staging file.
std::optional<std::string> writeTemporaryFileBeside(const std::string& path, std::string_view bytes,
                                                    unsigned mode, std::string* reason);

// Removes the staged files in the folder that writers of this user left
// when they were killed (their process is gone); returns how many.
int removeAbandonedTemporaryFiles(const std::string& folder);

// Writes the bytes to path through a temporary file in the same folder and a
// rename, so readers never see a half-written file. Returns false on failure
// with the reason in *reason.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* reason,
                         unsigned mode = 0644);

// Appends the bytes to the existing file at path in one write (records of
// small size from several writers do not mix); a symbolic link at path is
// not followed. False when the file is not there or not writable.
bool appendToFile(const std::string& path, std::string_view bytes);

// Replaces the contents of the existing regular file at path (a symbolic
// link is followed: its target is rewritten) through a temporary file in the
// same folder and a rename, keeping the file's mode (its executable bits
// among them) and, for root, its owner. Refused, and left untouched: a file
// or folder without write permission for its owner (also for root), a file
// this user could not write in place, one of another user (but for root),
// and, when expected is given, a file whose contents are no longer expected.
bool rewriteFile(const std::string& path, std::string_view bytes, std::string* reason,
                 const std::optional<std::string>& expected = std::nullopt);
// Whether rewriteFile would take the file (the same checks, nothing written).
bool mayRewriteFile(const std::string& path, std::string* reason);

// Whether a file is at relativePath in one of the system's data folders
// (XDG_DATA_DIRS, by default /usr/local/share and /usr/share): a package
// installed it.
bool systemDataFolderHas(const std::string& relativePath);

// Creates the folder and any missing parents (mode 0700 for new ones when
// privateFolders, else 0755). True when the folder exists afterwards.
bool createFolderWithParents(const std::string& path, bool privateFolders, std::string* reason);

}  // namespace platform

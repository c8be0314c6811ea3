// A reference to a file that survives a rename or a move within its file
// system: an O_PATH descriptor opened at start, whose current path the kernel
// reports through /proc/self/fd.
#pragma once

#include <optional>
#include <string>

#include "platform/system/unique_fd.h"

namespace platform {

class FileReference {
 public:
  FileReference(FileReference&&) noexcept = default;
  FileReference& operator=(FileReference&&) noexcept;
  ~FileReference();

  // Opens a reference to the file at path; absent when it cannot be opened
  // (missing file) or when references would leave too few descriptors for
  // the rest of the run (the browser pipe, icon files, the session bus).
  static std::optional<FileReference> make(const std::string& path);

  // The file's current path and whether it differs from the path it was made
  // from; absent when the file was deleted or moved to another file system.
  std::optional<std::string> resolve(bool* changed) const;

 private:
  FileReference(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  UniqueFd fd_;
  std::string path_;
};

// Raises the soft limit of open descriptors to the hard limit, so that a
// folder of thousands of files can hold a reference to each.
void raiseDescriptorLimit();

}  // namespace platform

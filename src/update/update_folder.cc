/*
 * Keeps the files of one self-install in a folder of their own and deletes that folder with the
 * object. The paths first point into the shared temporary folder, and create() moves them into the
 * new one.
 */
#include "update/update_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "base/path.h"

namespace update {

namespace {

std::string temporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? base::standardizePath(tmp) : "/tmp";
}

}  // namespace

void removeAll(const std::string& path) {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which the destructor relies on.
  std::filesystem::remove_all(path, ignored);
}

UpdateFolder::UpdateFolder(const std::string& app) : app_(app) {
  place(temporaryFolder());
}

UpdateFolder::~UpdateFolder() {
  if (created()) removeAll(folder_);
}

bool UpdateFolder::create() {
  std::string pattern = base::appendingPathComponent(temporaryFolder(), app_ + "-update-XXXXXX");
  // mkdtemp writes the final name over the X's in pattern; folder_ stays empty on failure, so
  // created() remains false.
  if (!::mkdtemp(pattern.data())) return false;
  folder_ = pattern;
  place(folder_);
  return true;
}

std::string UpdateFolder::path(const std::string& name) const {
  return base::appendingPathComponent(folder_, name);
}

void UpdateFolder::place(const std::string& folder) {
  archivePath_ = base::appendingPathComponent(folder, app_ + "-autoUpdate-archive.zip");
  extractFolder_ = base::appendingPathComponent(folder, app_ + "-autoUpdate-tempdir");
}

}  // namespace update

// The temporary files of one self-install: a new folder only we can enter,
// inside the shared temporary folder (so the fixed names in it are safe from
// other users), holding the downloaded archive and the extract folder.
// Whatever is left of it goes when the install ends.
#pragma once

#include <string>

namespace update {

class UpdateFolder {
 public:
  explicit UpdateFolder(const std::string& app);
  UpdateFolder(const UpdateFolder&) = delete;
  UpdateFolder& operator=(const UpdateFolder&) = delete;
  ~UpdateFolder();

  // Makes the private folder; false when it cannot be made.
  bool create();
  bool created() const { return !folder_.empty(); }
  // Until the folder exists they name where it will be.
  const std::string& archivePath() const { return archivePath_; }
  const std::string& extractFolder() const { return extractFolder_; }
  // A file of ours in the folder.
  std::string path(const std::string& name) const;

 private:
  void place(const std::string& folder);

  std::string app_, folder_, archivePath_, extractFolder_;
};

// Removes the file or folder with everything in it; what cannot be removed
// stays, without a word.
void removeAll(const std::string& path);

}  // namespace update

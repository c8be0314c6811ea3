// What a run that a folder's watch started does beyond an ordinary run. The
// service manager does not start the run again for changes made while it
// runs, so the run watches the folder itself from its start and, whenever
// the folder changed, looks at it again and takes the link files that
// arrived or changed since its last look. A run ends once a look finds
// nothing new; at most MAX_LOOKS looks, so a folder written to without end
// cannot keep one run alive for ever (the watch starts the next run for the
// next change).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "iconify/link_file.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_watch.h"

namespace app {

class FolderFollowUp {
 public:
  static constexpr int MAX_LOOKS = 100;

  // Starts watching the folder: call before its first listing.
  explicit FolderFollowUp(const std::string& folder) : watch_(folder) {}

  // Whether another look at the folder is due: something changed there
  // since the last look, and the looks are not used up.
  bool lookDue();

  // Of a listing of the folder's link files, those that are new or changed
  // since the last look (by the version each was read at). A file a writer
  // has not closed yet waits for a later look (it may be only partly
  // written).
  std::vector<iconify::LinkFile> newOrChanged(const std::vector<iconify::LinkFile>& linkFiles);

 private:
  platform::FolderWatch watch_;
  std::map<std::string, platform::FileVersion> seen_;
  int looks_ = 0;
};

}  // namespace app

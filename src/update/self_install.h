// The install half of the self-update, one named step after another:
// release notes, confirmation, download, verification, extraction,
// installation; then clean-up and report. Each step says whether the run
// goes on, stops (to clean up and report a failure) or ends at once.
#pragma once

#include <memory>
#include <string>

#include "update/dvcli_auto_updater.h"
#include "update/update_folder.h"

namespace update {

class SelfInstall {
 public:
  enum class Next { GoOn, Stop, EndAtOnce };

  // The updater knows the latest version.
  SelfInstall(DVCLIAutoUpdater& updater, const URL& archiveURL);

  Next showReleaseNotes();
  Next confirm();
  Next download();
  Next verify();
  Next extract();
  Next install();
  void cleanUp();
  void report(bool success);

 private:
  bool offers(DVCLIAutoUpdaterProvider::Operation operation) const {
    return provider_ && provider_->offers(operation);
  }
  // The archive is not kept, not even in the Trash, once it is known to be
  // bad (cut off, too large, not signed); why is said at the clean-up.
  void dropArchive(const std::string& why);

  DVCLIAutoUpdater& updater_;
  std::shared_ptr<DVCLIAutoUpdaterProvider> provider_;
  const URL archiveURL_;
  const std::string app_, current_, latest_;
  UpdateFolder folder_;
  std::string archiveDropped_;  // why, once dropped
};

}  // namespace update

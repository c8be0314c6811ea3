// The self-install as a whole: its steps (self_install.h) in their order.
#include "base/internal_inconsistency.h"
#include "platform/desktop/workspace.h"
#include "update/dvcli_auto_updater.h"
#include "update/self_install.h"

namespace update {

bool moveFileToTrash(const std::optional<std::string>& path) {
  if (!path) return false;
  return platform::moveToTrash(*path, nullptr);
}

void DVCLIAutoUpdater::autoUpdateSelfFromURL(const URL& archiveURL) {
  // SelfInstall would turn an absent version into an empty string, so this check has to come
  // first.
  if (!latestVersionStr_) internalInconsistency("DVCLIAutoUpdater", "self.latestVersionStr is nil");

  using Next = SelfInstall::Next;
  SelfInstall run(*this, archiveURL);
  Next next = run.showReleaseNotes();
  // Release notes answered with an HTTP error status end here, before any folder exists to clean
  // up.
  if (next == Next::EndAtOnce) return;
  if (next == Next::GoOn) next = run.confirm();
  if (next == Next::GoOn) next = run.download();
  if (next == Next::GoOn) next = run.verify();
  if (next == Next::GoOn) next = run.extract();
  if (next == Next::GoOn) next = run.install();
  // Reached after a stop as well, so a declined confirmation also passes through here and is then
  // reported as not successful.
  run.cleanUp();
  run.report(next == Next::GoOn);
}

}  // namespace update

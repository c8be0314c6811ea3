/*
 * Sorts a folder's link files by what it takes to judge them: some need their page loaded, for
 * others one request is enough. The planner writes a record for each link it settles or leaves
 * unknown, and lists the rest for the caller to load. The grouping function reads whatever record
 * stands for a path when it is called, so it belongs after those pages have been loaded.
 */
#include "actions/link_check.h"

#include "base/path.h"
#include "iconify/link_file.h"
#include "iconify/link_health.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/net/link_request.h"
#include "platform/system/file_system.h"

namespace actions {

LinkCheckPlan planLinkCheck(const std::string& folder) {
  LinkCheckPlan plan;
  auto names = platform::contentsOfDirectory(folder);
  if (!names) return plan;
  for (const std::string& name : *names) {
    auto link = iconify::readLinkFile(base::appendingPathComponent(folder, name));
    if (!link || !iconify::isTakenByFolderRun(*link)) continue;
    const std::string& path = link->path;
    bool pageIcon = platform::iconSetAt(path).has_value();
    // No icon, or one that is to be checked again: the page is loaded.
    if (!iconify::linkFileHasCustomIcon(*link)) {
      plan.pagesToLoad.push_back(path);
      continue;
    }
    const std::optional<std::string>& url = link->url;
    // A file with an icon but no URL joins none of the plan's lists, so the caller does not count
    // it.
    if (!url) continue;
    platform::LinkAnswer answer = platform::requestLink(*url);
    auto dead = answer.errorName.empty()
                    ? iconify::deadLinkOfAnswer(static_cast<int>(answer.status), *url, answer.url)
                    : iconify::deadLinkOfFailure(answer.errorName);
    // An empty dead is not yet proof of life: a failed request can leave it empty too, hence the
    // second test.
    if (!dead && answer.errorName.empty()) {
      iconify::recordLinkCheck(path, "alive", "", static_cast<int>(answer.status));
      plan.aliveByRequest.push_back(path);
    } else if (pageIcon) {
      // Its page decides (and a server error is confirmed only there).
      plan.pagesToLoad.push_back(path);
    } else if (dead && !dead->needsSecondCheck) {
      iconify::recordLinkCheck(path, "dead", dead->cause,
                               dead->code ? dead->code : static_cast<int>(answer.status));
      plan.deadNotMarked[path] = dead->words;
    } else {
      // Undecided, and the icon is not ours to replace: only the record tells of it, since the
      // path joins no list.
      iconify::recordLinkCheck(path, "unknown", dead ? dead->cause : "",
                               static_cast<int>(answer.status));
    }
  }
  return plan;
}

std::map<std::string, std::vector<std::string>> deadLinksByCause(
    const std::vector<std::string>& paths) {
  std::map<std::string, std::vector<std::string>> groups;
  for (const std::string& path : paths) {
    auto check = iconify::lastLinkCheck(path);
    // Paths without a record, or whose last one is not dead, drop out.
    if (check && check->state == "dead")
      groups[iconify::causeWords(check->cause, check->code)].push_back(
          base::lastPathComponent(path));
  }
  return groups;
}

}  // namespace actions

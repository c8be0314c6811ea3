#include "actions/link_check.h"

#include <ctime>

#include "base/path.h"
#include "iconify/link_file.h"
#include "iconify/link_health.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/net/link_request.h"
#include "platform/system/file_system.h"

namespace actions {

namespace {

void record(const std::string& path, const std::string& state, const std::string& cause,
            long code) {
  iconify::LinkCheck check{state, cause, static_cast<int>(code),
                           static_cast<long long>(std::time(nullptr))};
  platform::setFileMetadataText(path, iconify::LINK_CHECK_RECORD, iconify::linkCheckRecord(check));
}

}  // namespace

LinkCheckPlan planLinkCheck(const std::string& folder) {
  LinkCheckPlan plan;
  auto names = platform::contentsOfDirectory(folder);
  if (!names) return plan;
  for (const std::string& name : *names) {
    std::string path = base::appendingPathComponent(folder, name);
    if (!iconify::isLinkFileWithURL(path)) continue;
    bool pageIcon = platform::iconSetAt(path).has_value();
    // No icon, or one that is to be checked again: the page is loaded.
    if (!iconify::linkFileHasCustomIcon(path)) {
      plan.pagesToLoad.push_back(path);
      continue;
    }
    auto url = iconify::getURLOfLinkFile(path);
    if (!url) continue;
    platform::LinkAnswer answer = platform::requestLink(*url);
    auto dead = answer.errorName.empty()
                    ? iconify::deadLinkOfAnswer(static_cast<int>(answer.status), *url, answer.url)
                    : iconify::deadLinkOfFailure(answer.errorName);
    if (!dead && answer.errorName.empty()) {
      record(path, "alive", "", answer.status);
      plan.aliveByRequest.push_back(path);
    } else if (pageIcon) {
      // Its page decides (and a server error is confirmed only there).
      plan.pagesToLoad.push_back(path);
    } else if (dead && !dead->needsSecondCheck) {
      record(path, "dead", dead->cause, dead->code ? dead->code : answer.status);
      plan.deadNotMarked[path] = dead->words;
    } else {
      record(path, "unknown", dead ? dead->cause : "", answer.status);
    }
  }
  return plan;
}

std::map<std::string, std::vector<std::string>> deadLinksByCause(
    const std::vector<std::string>& paths) {
  std::map<std::string, std::vector<std::string>> groups;
  for (const std::string& path : paths) {
    auto text = platform::fileMetadataText(path, iconify::LINK_CHECK_RECORD);
    auto check = text ? iconify::parseLinkCheckRecord(*text) : std::nullopt;
    if (check && check->state == "dead")
      groups[iconify::causeWords(check->cause, check->code)].push_back(
          base::lastPathComponent(path));
  }
  return groups;
}

}  // namespace actions

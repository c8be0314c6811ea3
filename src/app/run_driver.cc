/*
 * Holds the steps of an iconifying run that do not depend on the worker type, from checking the
 * path and reading its link files to judging an icon's age and adding to the run report. A missing
 * path or a single file of no link kind is printed and handed back as a result, whereas a base
 * icon that does not decode ends the process.
 */
#include "app/run_driver.h"

#include <algorithm>
#include <ctime>

#include "base/base64.h"
#include "base/internal_inconsistency.h"
#include "base/path.h"
#include "iconify/base_icon.h"
#include "iconify/link_file.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/system/file_system.h"

namespace app {

bool validateIconifyPath(const std::string& path, bool* isDirectory) {
  if (platform::fileExistsAtPath(path, isDirectory)) return true;
  PrintfErr("Error: provided path does not exist:\n%s\n\n", path);
  return false;
}

void addToRunReport(const std::string& reportFile, const iconify::ReportedFile& file) {
  if (!reportFile.empty()) platform::appendToFile(reportFile, iconify::runReportRecord(file));
}

bool iconIsOlderThan(const std::string& path, uint64_t seconds) {
  auto setAt = platform::iconSetAt(path);
  // The age is held at 0 or more before the cast: an icon time 100 seconds ahead of the clock
  // would otherwise turn from -100 into a huge unsigned number and count as old.
  return setAt && static_cast<uint64_t>(std::max<long long>(
                      0, static_cast<long long>(std::time(nullptr)) - setAt->tv_sec)) > seconds;
}

std::optional<std::vector<iconify::LinkFile>> collectLinkFiles(const std::string& path,
                                                               bool isDirectory) {
  if (!isDirectory) {
    auto link = iconify::readLinkFile(path);
    if (!link) {
      PrintfErr("Error: specified filename does not have extension: .webloc\n\n");
      return std::nullopt;
    }
    return std::vector<iconify::LinkFile>{std::move(*link)};
  }
  std::vector<iconify::LinkFile> links;
  // A folder that cannot be listed gives an empty list, not an absent one, so callers do not take
  // it for an error.
  if (auto names = platform::contentsOfDirectory(path)) {
    for (const std::string& name : *names) {
      auto link = iconify::readLinkFile(base::appendingPathComponent(path, name));
      if (link && iconify::isTakenByFolderRun(*link)) links.push_back(std::move(*link));
    }
  }
  return links;
}

std::shared_ptr<platform::WebPreferences> createWebViewPrefs(const RunOptions& options) {
  auto prefs = std::make_shared<platform::WebPreferences>("snapGlyphWebViewPrefs");
  prefs->setAllowsAnimatedImages(false);
  prefs->setPrivateBrowsingEnabled(true);
  prefs->setJavaEnabled(options.java);
  prefs->setJavaScriptEnabled(options.javaScript);
  prefs->setPlugInsEnabled(options.plugIns);
  return prefs;
}

platform::Image decodeBaseIconImage() {
  std::optional<platform::Image> image;
  // Text that is not base64 leaves image empty, so both kinds of failure end at the one check
  // below.
  if (auto bytes = dataWithBase64EncodedString(std::string(iconify::imgBase64)))
    image = platform::Image::decode(std::string(bytes->begin(), bytes->end()));
  if (!image) internalInconsistency("snapGlyph", "baseIconImage is nil");
  return std::move(*image);
}

}  // namespace app

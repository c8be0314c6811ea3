/*
 * Supplies the steps around an iconifying run. A path is checked first and then expanded into link
 * files. The globals webViewPrefs and baseIconImage are filled before the workers start, and the
 * image is released after they are done.
 */
#include "main/run_driver.h"

#include "base/base64.h"
#include "base/internal_inconsistency.h"
#include "base/path.h"
#include "iconify/base_icon.h"
#include "iconify/iconify_settings.h"
#include "platform/system/file_system.h"

bool validateIconifyPath(const std::string& path, bool* isDirectory) {
  if (platform::fileExistsAtPath(path, isDirectory)) return true;
  PrintfErr("Error: provided path does not exist:\n%s\n\n", path);
  return false;
}

std::optional<std::vector<std::string>> collectWeblocPaths(const std::string& path,
                                                           bool isDirectory) {
  if (!isDirectory) {
    if (base::pathExtension(path) != "webloc") {
      PrintfErr("Error: specified filename does not have extension: .webloc\n\n");
      return std::nullopt;
    }
    return std::vector<std::string>{path};
  }
  std::vector<std::string> paths;
  // A folder that cannot be listed gives an empty list, not nullopt, so runIconifyingMode returns
  // 0 for it rather than 1.
  if (auto names = platform::contentsOfDirectory(path)) {
    for (const std::string& name : *names)
      if (base::pathExtension(name) == "webloc")
        paths.push_back(base::appendingPathComponent(path, name));
  }
  return paths;
}

void createWebViewPrefs(const RunOptions& options) {
  webViewPrefs = std::make_shared<platform::WebPreferences>("snapGlyphWebViewPrefs");
  webViewPrefs->setAllowsAnimatedImages(false);
  webViewPrefs->setPrivateBrowsingEnabled(true);
  webViewPrefs->setJavaEnabled(options.java);
  webViewPrefs->setJavaScriptEnabled(options.javaScript);
  webViewPrefs->setPlugInsEnabled(options.plugIns);
}

void decodeBaseIconImage() {
  if (auto bytes = dataWithBase64EncodedString(std::string(imgBase64)))
    baseIconImage = platform::Image::decode(std::string(bytes->begin(), bytes->end()));
  // Also reached when the base64 text is rejected, because the image then stays empty. Stopping
  // here spares the workers a check of their own.
  if (!baseIconImage) internalInconsistency("snapGlyph", "baseIconImage is nil");
}

void releaseBaseIconImage() {
  baseIconImage.reset();
}

/*
 * Holds the process-wide settings with their starting values, and builds the version text.
 */
#include "main/settings.h"

#include "main/format.h"

std::string programInvocation;
double screenshotDelaySec = 0;
std::shared_ptr<platform::WebPreferences> webViewPrefs;
std::optional<platform::Image> baseIconImage;

std::string versionNumberStr() {
  return formatString("%d.%d.%d", {VERSION_MAJOR, VERSION_MINOR, VERSION_BUILD});
}

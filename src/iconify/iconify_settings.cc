/*
 * Defines the shared settings, starting with no delay, preferences or image.
 */
#include "iconify/iconify_settings.h"

namespace iconify {

double screenshotDelaySec = 0;
std::shared_ptr<platform::WebPreferences> webViewPrefs;
std::optional<platform::Image> baseIconImage;

}  // namespace iconify

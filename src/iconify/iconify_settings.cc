#include "iconify/iconify_settings.h"

double screenshotDelaySec = 0;
std::shared_ptr<platform::WebPreferences> webViewPrefs;
std::optional<platform::Image> baseIconImage;

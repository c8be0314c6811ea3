// Process-wide settings of the iconifying run, written by main before any
// worker runs and read by the workers.
#pragma once

#include <memory>
#include <optional>

#include "platform/image/image.h"
#include "platform/web/web_preferences.h"

namespace iconify {

// Seconds to wait after a page has loaded before it is captured; 0 = at once.
extern double screenshotDelaySec;

// The rendering settings shared by every web view of the run.
extern std::shared_ptr<platform::WebPreferences> webViewPrefs;

// The decoded built-in base icon; present only while workers run.
extern std::optional<platform::Image> baseIconImage;

}  // namespace iconify

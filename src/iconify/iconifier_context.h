// What every worker of an iconifying run shares: made by the run before its
// first worker starts and kept until the last one has finished.
#pragma once

#include <memory>
#include <optional>

#include "platform/image/image.h"
#include "platform/web/web_engine.h"
#include "platform/web/web_preferences.h"

namespace iconify {

struct IconifierContext {
  // The engine the workers' web views load their pages in.
  platform::WebEngine* webEngine = nullptr;
  // The rendering settings shared by every web view of the run.
  std::shared_ptr<platform::WebPreferences> webViewPrefs;
  // The decoded built-in base icon; present while workers run.
  std::optional<platform::Image> baseIconImage;
  // Seconds to wait after a page has loaded before it is captured; 0 = at once.
  double screenshotDelaySec = 0;
  // Dead links get an icon that says so, and every file a record of its
  // link's last check (iconify/link_health.h).
  bool markDeadLinks = false;
};

}  // namespace iconify

// Process-wide settings, written by main before any worker runs and read by
// the workers.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/image.h"
#include "platform/web_preferences.h"

inline constexpr int VERSION_MAJOR = 0;
inline constexpr int VERSION_MINOR = 9;
inline constexpr int VERSION_BUILD = 9;

// "0.9.9": the three version constants joined by ".".
std::string versionNumberStr();

// How the process was started: argv[0] as given (the first thing main sets).
extern std::string programInvocation;

// Seconds to wait after a page has loaded before it is captured; 0 = at once.
extern double screenshotDelaySec;

// The rendering settings shared by every web view of the run.
extern std::shared_ptr<platform::WebPreferences> webViewPrefs;

// The decoded built-in base icon; present only while workers run.
extern std::optional<platform::Image> baseIconImage;

// Error values for failed page loads, from the engine's error names, and the
// engine's own failures, which have codes outside the browser's range.
#pragma once

#include <string>

#include "base/error_value.h"

namespace platform::chromium {

inline constexpr const char* WEB_ERROR_DOMAIN = "net";

// A URL whose scheme pages may not load (the code the URL loading system of
// the original platform gives an unsupported URL).
inline constexpr int WEB_ERROR_UNSUPPORTED_URL = -1002;
// The browser cannot be started, or quit and could not be started again.
inline constexpr int WEB_ERROR_BROWSER_UNAVAILABLE = -1100;
// The browser quit twice while this page was open.
inline constexpr int WEB_ERROR_BROWSER_QUIT_TWICE = -1101;
// The page's renderer process crashed.
inline constexpr int WEB_ERROR_PAGE_CRASHED = -1102;

// The engine's numeric code for an error name such as "net::ERR_NAME_NOT_RESOLVED";
// -2 (a generic failure) for names not in the table.
int netErrorCode(const std::string& errorName);

// An error value naming the URL and the engine's error name.
base::ErrorValue loadError(const std::string& errorName, const std::string& url);

// The same with an explicit code and description (time-outs, refused URLs).
base::ErrorValue loadError(int code, const std::string& description, const std::string& url);

}  // namespace platform::chromium

// Error values for failed page loads, from the engine's error names.
#pragma once

#include <string>

#include "platform/error_value.h"

namespace platform::chromium {

inline constexpr const char* WEB_ERROR_DOMAIN = "net";

// The engine's numeric code for an error name such as "net::ERR_NAME_NOT_RESOLVED";
// -2 (a generic failure) for names not in the table.
int netErrorCode(const std::string& errorName);

// An error value naming the URL and the engine's error name.
ErrorValue loadError(const std::string& errorName, const std::string& url);

// The same with an explicit code and description (time-outs, refused URLs).
ErrorValue loadError(int code, const std::string& description, const std::string& url);

}  // namespace platform::chromium

// Synchronous HTTPS GET requests with libcurl, for the update site.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error_value.h"

namespace platform {

struct HttpResponse {
  long statusCode = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // of the final response
  std::string body;

  // The first header whose name equals name, letter case ignored.
  std::optional<std::string> header(const std::string& name) const;
};

// One GET with no header fields of our own and a 10-second time-out. Only
// https:// addresses, and redirects only to https://. Trusts the certificates
// in the file named by CURL_CA_BUNDLE when that is set, as the curl program
// does. Absent on a transport failure, with the reason in *error.
std::optional<HttpResponse> httpGet(const std::string& url, ErrorValue* error);

// The standard reason phrase of an HTTP status ("Not Found"), "unknown" for others.
std::string httpStatusText(long statusCode);

// Whether the text is a valid absolute URL (scheme and host).
bool isValidAbsoluteURL(const std::string& text);

}  // namespace platform

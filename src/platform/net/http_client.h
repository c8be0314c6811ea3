// Synchronous HTTPS GET requests with libcurl, for the update site.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error_value.h"

namespace platform {

struct HttpResponse {
  long statusCode = 0;
  // Of the final response; values without the blanks around them.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool bodyCut = false;  // the body was longer than the request's limit and was cut there

  // The first header whose name equals name, letter case ignored.
  std::optional<std::string> header(const std::string& name) const;
};

struct HttpRequestOptions {
  size_t maxBodyBytes = 64 * 1024 * 1024;
  // A longer body: cut at the limit (bodyCut set) rather than a failure.
  bool cutLongBody = false;
  // A file of further trusted certificates ("" for the system's alone).
  std::string caBundle;
};

// One GET with no header fields of our own and a 10-second time-out. Only
// https:// addresses, and redirects only to https://. Trusts the certificates
// of options.caBundle too. Absent on a transport failure, with the reason in
// *error.
std::optional<HttpResponse> httpGet(const std::string& url, base::ErrorValue* error,
                                    const HttpRequestOptions& options = {});

// The standard reason phrase of an HTTP status ("Not Found"), "unknown" for others.
std::string httpStatusText(long statusCode);

// Whether the text is a valid absolute URL (scheme and host).
bool isValidAbsoluteURL(const std::string& text);

}  // namespace platform

// Asking a link's server whether its page is there, without loading the
// page: HEAD, and GET (whose body is not read) where HEAD gets an error
// status or no answer, as link checkers do, since many servers answer HEAD
// wrongly. Redirects are followed (http and https only, at most 10). A
// failure is named as the browser engine names it, so one classification
// (iconify/link_health.h) serves requests and page loads alike.
#pragma once

#include <string>

namespace platform {

struct LinkAnswer {
  long status = 0;        // of the last answer; 0 when none came
  std::string url;        // where the redirects ended
  std::string errorName;  // "net::ERR_NAME_NOT_RESOLVED", ...; "" when an answer came
};

LinkAnswer requestLink(const std::string& url, long timeoutSeconds = 15);

}  // namespace platform

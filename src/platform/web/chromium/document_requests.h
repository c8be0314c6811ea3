// The document requests of one page attempt, followed from the browser's
// Network events: a document that fails to load is its frame's failure, and
// the answer each frame's document got last is kept.
// Other requests (images, scripts) are not followed; their failures are not
// the page's.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/error_value.h"
#include "platform/web/chromium/devtools_connection.h"

namespace platform::chromium {

class DocumentRequests {
 public:
  struct Failure {
    std::string frameId;
    base::ErrorValue error;  // WEB_LOAD_CANCELLED for one another load replaced
    bool cancelled = false;
  };

  // Network.requestWillBeSent, loadingFinished and loadingFailed; returns the
  // failure a loadingFailed of a followed document tells of.
  std::optional<Failure> handleNetworkEvent(const std::string& method, const Json& params);

  // The answer the frame's document got last (after its redirects).
  struct Answer {
    int status = 0;
    std::string url;
  };
  std::optional<Answer> answerOf(const std::string& frameId) const;

 private:
  struct Request {
    std::string url, frameId;
  };
  std::map<std::string, Request> requests_;  // by request id
  std::map<std::string, Answer> answers_;    // by frame id
};

}  // namespace platform::chromium

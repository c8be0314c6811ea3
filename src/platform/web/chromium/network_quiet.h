// Whether a page's network has gone quiet: the requests of all its sessions
// in flight, followed from the Network events, and told once none has been
// in flight for QUIET_SECONDS. Many pages draw their content from requests
// made after their load event; a capture at that moment shows a blank or
// half-built view.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "platform/system/lifeline.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/devtools_connection.h"

namespace platform::chromium {

class NetworkQuiet {
 public:
  static constexpr double QUIET_SECONDS = 0.5;

  // Network.requestWillBeSent, loadingFinished and loadingFailed of the
  // session; other events change nothing.
  void handleNetworkEvent(const std::string& method, const Json& params,
                          const std::string& sessionId);

  size_t inFlight() const { return inFlight_.size(); }
  // Calls then once the network is quiet (at once when it has been for
  // QUIET_SECONDS already). A later call replaces an earlier one.
  void whenQuiet(std::function<void()> then);
  // Forgets a call waiting.
  void cancel();

 private:
  void changed();

  std::set<std::string> inFlight_;  // session and request id
  double lastActivity_ = 0;         // steady seconds of the last start or end
  std::function<void()> then_;
  Timer timer_;
  Lifeline life_;
};

}  // namespace platform::chromium

// The answers to the requests a browser paused (pausedRequestPatterns): one
// for an address pages may not load is refused, every other goes on at
// once; a server's request for credentials goes to the page whose frame made
// it, and is refused when no page owns it. The browser pauses them for all
// its pages, or each page session its own; either way they are answered here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/web/chromium/session.h"
#include "platform/web/chromium/session_host.h"

namespace platform::chromium {

class PausedRequests {
 public:
  explicit PausedRequests(bool allowFileURLs) : allowFileURLs_(allowFileURLs) {}

  // Whether the event is about a paused request; if so it has been answered
  // (or handed to the page of clients it belongs to).
  bool handle(const std::string& method, const Json& params, const Session& pausedIn,
              const std::vector<BrowserClient*>& clients) const;
  // A message too large to take whole (a page posting megabytes) that
  // reports a paused request would leave it waiting for ever: it is
  // answered from its first bytes, which hold its id and address.
  void handleCut(const std::string& head, const Session& browser) const;
  // Refuses a credentials request: it goes on without them.
  static void cancelAuth(const std::string& requestId, const Session& pausedIn);

 private:
  void answer(const std::string& requestId, const std::optional<std::string>& url,
              const Session& pausedIn) const;

  bool allowFileURLs_;
};

}  // namespace platform::chromium

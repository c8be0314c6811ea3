// What a page needs of the browser it is open in, so that pages and the
// favicon lookup can be driven by a stand-in in tests: commands, the routing
// of a session's events to its client, and refusing a credentials request.
#pragma once

#include <string>

#include "platform/web/chromium/devtools_connection.h"
#include "platform/web/chromium/session.h"

namespace platform::chromium {

class SiteWindows;

// A page as the browser sees it.
class BrowserClient {
 public:
  virtual ~BrowserClient() = default;
  virtual void handleEvent(const std::string& method, const Json& params,
                           const Session& session) = 0;
  // Whether the frame belongs to this page.
  virtual bool ownsFrame(const std::string& frameId) const = 0;
  // A server asks for credentials for a request of this page (paused in the
  // session, or in the browser's own one, id "", where it pauses them).
  virtual void handleAuthRequired(const std::string& requestId, const std::string& url,
                                  const Session& pausedIn) = 0;
};

class SessionHost : public CommandChannel {
 public:
  virtual void registerSession(const std::string& sessionId, BrowserClient* client) = 0;
  virtual void unregisterSession(const std::string& sessionId) = 0;
  // Refuses a credentials request (the request goes on without them), in
  // the session it was paused in.
  virtual void cancelAuth(const std::string& requestId, const Session& pausedIn) = 0;
  // The browser's own user agent as a browser with a window says it (no
  // "Headless" in it); "" when it did not tell.
  virtual const std::string& userAgent() const = 0;
  // Whether each page session asks for its own requests to be paused
  // (Fetch.enable), rather than the browser for all of them: a browser that
  // runs elsewhere serves others too.
  virtual bool interceptsInSessions() const { return false; }
  // Whether its pages would see navigator.webdriver true: a browser that runs
  // elsewhere was started without the flag the run's own get, so each page
  // session says false itself.
  virtual bool showsAutomation() const { return false; }
  // The private windows pages of a site share in this browser; absent where
  // every page opens a context of its own.
  virtual SiteWindows* siteWindows() { return nullptr; }
};

}  // namespace platform::chromium

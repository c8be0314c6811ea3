// One running browser: how it was had (BrowserLauncher), its DevTools
// connection, and the routing of the browser's events to the pages attached
// to it (each page opens in a private browser context of its site, kept in
// SiteWindows, or of its own); the requests it pauses are answered by
// PausedRequests.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/lifeline.h"
#include "platform/web/chromium/browser_launcher.h"
#include "platform/web/chromium/devtools_connection.h"
#include "platform/web/chromium/paused_requests.h"
#include "platform/web/chromium/session_host.h"
#include "platform/web/chromium/site_windows.h"

namespace platform::chromium {

// How long a browser may take from its start to answering as set up.
inline constexpr double BROWSER_START_SECONDS = 20;

class Browser : public SessionHost {
 public:
  struct Callbacks {
    std::function<void()> ready;
    // The browser could not start (atStart) or has gone away; reason says why.
    std::function<void(const std::string& reason, bool atStart)> failed;
    // Notes for verbose output (dropped messages).
    std::function<void(const std::string&)> note;
  };

  // A browser of the run's own, or (options.remoteAddress given) one that
  // runs elsewhere (makeBrowserLauncher).
  Browser(Callbacks callbacks, BrowserOptions options);
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;
  ~Browser() override;

  // Starts the process (or connects) and sets the browser up; ready or
  // failed follows from the main loop. scriptsEnabled false: no page of a
  // browser of the run's own runs scripts.
  void start(bool scriptsEnabled);
  bool isReady() const { return state_ == State::Ready; }

  void send(const std::string& method, Json params, const std::string& sessionId = "",
            ReplyHandler reply = {}) override;

  void attach(BrowserClient* client);
  void detach(BrowserClient* client);
  void registerSession(const std::string& sessionId, BrowserClient* client) override;
  void unregisterSession(const std::string& sessionId) override;
  void cancelAuth(const std::string& requestId, const Session& pausedIn) override;
  const std::string& userAgent() const override { return userAgent_; }
  bool interceptsInSessions() const override { return !capabilities().ownedByTheRun; }
  bool showsAutomation() const override { return capabilities().showsAutomation; }
  SiteWindows* siteWindows() override { return &siteWindows_; }
  const BrowserCapabilities& capabilities() const { return launcher_->capabilities(); }

  // Closes the browser (Browser.close, then the pipe), waits briefly for it
  // and removes its profile; of a remote browser only the connection is
  // closed (its contexts of ours go with it). No callback follows.
  void shutdown();

  // The browser's process id (-1 when none runs) and the end of its output.
  pid_t pid() const { return launcher_->pid(); }
  std::string logTail() const { return launcher_->logTail(); }

 private:
  enum class State { Stopped, Starting, Ready, Failed };
  void connected(std::unique_ptr<MessageTransport> transport);
  void onSetUp();
  void becomeReady();
  void fail(const std::string& reason);
  void onEvent(const std::string& method, const Json& params, const std::string& sessionId);

  Callbacks callbacks_;
  State state_ = State::Stopped;
  BrowserOptions options_;
  std::unique_ptr<BrowserLauncher> launcher_;
  PausedRequests pausedRequests_;
  std::unique_ptr<DevToolsConnection> connection_;
  std::vector<BrowserClient*> clients_;
  std::map<std::string, BrowserClient*> sessions_;
  SiteWindows siteWindows_{*this};
  std::string userAgent_;
  Timer startTimer_;
  Lifeline life_;
};

}  // namespace platform::chromium

// The run's browser engine: one headless Chromium, started lazily for the
// first page, with one private (non-persistent) browser context shared by all
// pages. At most K pages load at once, and at most 2K are open (loaded pages
// waiting for their capture or delay count only there); the others wait in
// order for a slot.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/chromium/browser_process.h"
#include "platform/chromium/devtools_connection.h"

namespace platform::chromium {

// The engine's view of one page (implemented by WebView::Page).
class EnginePage {
 public:
  virtual ~EnginePage() = default;
  // A slot is free and the browser is ready: create the page and load it.
  virtual void open() = 0;
  // The browser could not be started or has gone away.
  virtual void engineFailed(const std::string& reason) = 0;
  virtual void handleEvent(const std::string& method, const Json& params,
                           const std::string& sessionId) = 0;
  // Whether the frame belongs to this page.
  virtual bool ownsFrame(const std::string& frameId) const = 0;
  // A server asks for credentials for a request of this page.
  virtual void handleAuthRequired(const std::string& requestId, const std::string& url) = 0;
};

class WebEngine {
 public:
  static WebEngine& instance();

  // Asks for a slot; open() is called when the page may load.
  void enqueue(EnginePage* page);
  // The page has finished loading (or failed): another may start loading,
  // while this one stays open for its capture.
  void loadFinished(EnginePage* page);
  // Gives the page's slot back (or takes it out of the queue).
  void release(EnginePage* page);

  void send(const std::string& method, Json params, const std::string& sessionId = "",
            DevToolsConnection::ReplyHandler reply = {});
  void registerSession(const std::string& sessionId, EnginePage* page);
  void unregisterSession(const std::string& sessionId);
  const std::string& browserContextId() const { return contextId_; }

  // Refuses a credentials request (the request goes on without them).
  void cancelAuth(const std::string& requestId);

  // Closes the browser and removes its profile; later pages start a new one.
  void shutdown();

  // Told once when the browser cannot start (atStart) or goes away, with the
  // reason and the end of the browser's own output.
  using FailureReporter =
      std::function<void(bool atStart, const std::string& reason, const std::string& browserLog)>;
  void setFailureReporter(FailureReporter reporter) { failureReporter_ = std::move(reporter); }

 private:
  enum class State { Stopped, Starting, Ready, Failed };
  WebEngine();
  void start();
  void onReady();
  void fail(const std::string& reason, bool atStart);
  void pump();
  void onEvent(const std::string& method, const Json& params, const std::string& sessionId);

  State state_ = State::Stopped;
  size_t maxPages_;
  std::unique_ptr<BrowserProcess> process_;
  std::unique_ptr<DevToolsConnection> connection_;
  std::string contextId_;
  std::deque<EnginePage*> queue_;
  std::vector<EnginePage*> active_;   // open pages
  std::vector<EnginePage*> loading_;  // the open pages still loading
  std::map<std::string, EnginePage*> sessions_;
  std::string failure_;
  FailureReporter failureReporter_;
};

}  // namespace platform::chromium

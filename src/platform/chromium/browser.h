// One running browser: its process, its DevTools connection, the private
// (incognito) browser context every page opens in, and the routing of the
// browser's events to the pages attached to it. The browser-wide request
// hook lives here too: it refuses requests for URLs a page may not load and
// hands credential requests to the page they belong to.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/chromium/browser_process.h"
#include "platform/chromium/devtools_connection.h"

namespace platform::chromium {

// A page as the browser sees it.
class BrowserClient {
 public:
  virtual ~BrowserClient() = default;
  virtual void handleEvent(const std::string& method, const Json& params,
                           const std::string& sessionId) = 0;
  // Whether the frame belongs to this page.
  virtual bool ownsFrame(const std::string& frameId) const = 0;
  // A server asks for credentials for a request of this page.
  virtual void handleAuthRequired(const std::string& requestId, const std::string& url) = 0;
};

// What a browser offers the clients of its sessions: commands, the routing
// of a session's events to a client, and refusing a credentials request.
class SessionHost : public CommandChannel {
 public:
  virtual void registerSession(const std::string& sessionId, BrowserClient* client) = 0;
  virtual void unregisterSession(const std::string& sessionId) = 0;
  // Refuses a credentials request (the request goes on without them).
  virtual void cancelAuth(const std::string& requestId) = 0;
};

class Browser : public SessionHost {
 public:
  struct Callbacks {
    std::function<void()> ready;
    // The browser could not start (atStart) or has gone away; reason says why.
    std::function<void(const std::string& reason, bool atStart)> failed;
    // Notes for verbose output (dropped messages).
    std::function<void(const std::string&)> note;
  };

  explicit Browser(Callbacks callbacks);
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;
  ~Browser() override;

  // Starts the process and sets up the context; ready or failed follows from
  // the main loop. scriptsEnabled false: no page of this browser runs scripts.
  void start(bool scriptsEnabled);
  bool isReady() const { return state_ == State::Ready; }

  void send(const std::string& method, Json params, const std::string& sessionId = "",
            ReplyHandler reply = {}) override;
  const std::string& browserContextId() const { return contextId_; }

  void attach(BrowserClient* client);
  void detach(BrowserClient* client);
  void registerSession(const std::string& sessionId, BrowserClient* client) override;
  void unregisterSession(const std::string& sessionId) override;
  void cancelAuth(const std::string& requestId) override;

  // Closes the browser (Browser.close, then the pipe), waits briefly for it
  // and removes its profile. No callback follows.
  void shutdown();

  // The browser's process id (-1 when none runs) and the end of its output.
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  std::string logTail() const { return process_ ? process_->logTail() : std::string(); }

 private:
  enum class State { Stopped, Starting, Ready, Failed };
  void onSetUp();
  void fail(const std::string& reason);
  void onEvent(const std::string& method, const Json& params, const std::string& sessionId);
  void onRequestPaused(const Json& params);

  Callbacks callbacks_;
  State state_ = State::Stopped;
  std::unique_ptr<BrowserProcess> process_;
  std::unique_ptr<DevToolsConnection> connection_;
  std::string contextId_;
  std::vector<BrowserClient*> clients_;
  std::map<std::string, BrowserClient*> sessions_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace platform::chromium

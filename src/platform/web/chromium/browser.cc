#include "platform/web/chromium/browser.h"
#include "base/format.h"

#include <algorithm>

#include "platform/web/chromium/json_fields.h"
#include "platform/web/chromium/url_policy.h"

namespace platform::chromium {

Browser::Browser(Callbacks callbacks, BrowserOptions options)
    : callbacks_(std::move(callbacks)),
      options_(std::move(options)),
      launcher_(makeBrowserLauncher(options_)),
      pausedRequests_(options_.allowFileURLs) {}

Browser::~Browser() {
  shutdown();
}

void Browser::start(bool scriptsEnabled) {
  state_ = State::Starting;
  launcher_->launch(scriptsEnabled, life_.guard([this](std::unique_ptr<MessageTransport> transport,
                                                       const std::string& why) {
    if (state_ != State::Starting) return;
    if (!transport) {
      fail(why);
      return;
    }
    connected(std::move(transport));
  }));
}

void Browser::connected(std::unique_ptr<MessageTransport> transport) {
  connection_ = std::make_unique<DevToolsConnection>(
      std::move(transport),
      [this](const std::string& m, const Json& p, const std::string& s) { onEvent(m, p, s); },
      [this](const std::string& why) {
        if (state_ == State::Starting || state_ == State::Ready)
          fail(launcher_->connectionLost(state_ == State::Starting, why));
      },
      [this](const std::string& note) {
        if (callbacks_.note) callbacks_.note(note);
      });
  // A message too large to take whole was for a page of this browser, and
  // which one cannot be told: no site's context is trusted with a further
  // page (what the page left there is not known).
  connection_->setCutMessageHandler([this](const std::string& head) {
    pausedRequests_.handleCut(head, Session(*this, ""));
    siteWindows_.retireAll();
  });
  // A browser that never answers (a binary that is no browser, a browser
  // that hangs) must not hold the run: the page time-out does not start
  // before a browser is there.
  startTimer_ = Timer(BROWSER_START_SECONDS, life_.guard([this] {
    const std::string& shown = capabilities().shownAddress;
    if (state_ == State::Starting)
      fail((shown.empty() ? std::string() : shown + ": ") + "it did not answer within " +
           base::secondsText(BROWSER_START_SECONDS));
  }));
  onSetUp();
}

void Browser::onSetUp() {
  // Pages open in contexts of their own, which refuse downloads too; nothing
  // opens in the default one, which refuses them all the same (not so for a
  // browser elsewhere: its default context is not ours to change).
  if (capabilities().ownedByTheRun) send("Browser.setDownloadBehavior", {{"behavior", "deny"}});
  // A headless browser names itself so, and many sites answer that with a
  // check page: pages are told the name of the same browser with a window.
  send("Browser.getVersion", Json::object(), "",
       life_.guard([this](const Json& version, const Json* error) {
         if (state_ != State::Starting) return;
         if (error) {
           fail(textField(*error, "message"));
           return;
         }
         userAgent_ = textField(version, "userAgent");
         for (size_t at; (at = userAgent_.find("HeadlessChrome")) != std::string::npos;)
           userAgent_.replace(at, 14, "Chrome");
         if (!capabilities().ownedByTheRun) {
           // Each page session pauses its own requests (interceptsInSessions).
           becomeReady();
           return;
         }
         // Requests pause at the browser (all but those of scripts:
         // pausedRequestPatterns) so that credential requests reach us
         // (out-of-process frames included) and no redirect or frame reaches
         // a URL a page may not load; the others are continued at once.
         send("Fetch.enable", {{"handleAuthRequests", true}, {"patterns", pausedRequestPatterns()}},
              "", life_.guard([this](const Json&, const Json* fetchError) {
                if (state_ != State::Starting) return;
                if (fetchError) {
                  fail(textField(*fetchError, "message"));
                  return;
                }
                becomeReady();
              }));
       }));
}

void Browser::becomeReady() {
  state_ = State::Ready;
  startTimer_.cancel();
  if (callbacks_.ready) callbacks_.ready();
}

void Browser::fail(const std::string& reason) {
  bool atStart = state_ == State::Starting || state_ == State::Stopped;
  state_ = State::Failed;
  startTimer_.cancel();
  if (connection_ && !connection_->closed()) connection_->close();
  sessions_.clear();
  clients_.clear();
  siteWindows_.forget();
  if (callbacks_.failed) {
    // Deferred: the caller may be deep inside a page's handler.
    deferCall(
        life_.guard([failed = callbacks_.failed, reason, atStart] { failed(reason, atStart); }));
  }
}

void Browser::send(const std::string& method, Json params, const std::string& sessionId,
                   ReplyHandler reply) {
  // Once the connection is gone no reply is told: the pages hear of it as a
  // lost browser (and load again, or fail with their own error) instead.
  if (!connection_) return;
  if (reply) {
    reply = [reply = std::move(reply)](const Json& result, const Json* error) {
      if (error && isConnectionClosedError(*error)) return;
      reply(result, error);
    };
  }
  connection_->send(method, std::move(params), sessionId, std::move(reply));
}

void Browser::attach(BrowserClient* client) {
  if (std::find(clients_.begin(), clients_.end(), client) == clients_.end())
    clients_.push_back(client);
}

void Browser::detach(BrowserClient* client) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = it->second == client ? sessions_.erase(it) : std::next(it);
}

void Browser::registerSession(const std::string& sessionId, BrowserClient* client) {
  sessions_[sessionId] = client;
}

void Browser::unregisterSession(const std::string& sessionId) {
  sessions_.erase(sessionId);
}

void Browser::cancelAuth(const std::string& requestId, const Session& pausedIn) {
  PausedRequests::cancelAuth(requestId, pausedIn);
}

void Browser::onEvent(const std::string& method, const Json& params, const std::string& sessionId) {
  // Paused requests are the browser's to answer, whether it paused them for
  // all or a page's session did (interceptsInSessions); the rest go to the
  // session's client.
  Session in(*this, sessionId);
  if (pausedRequests_.handle(method, params, in, clients_) || sessionId.empty()) return;
  auto it = sessions_.find(sessionId);
  if (it != sessions_.end()) it->second->handleEvent(method, params, in);
}

void Browser::shutdown() {
  life_.renew();  // no callback of the old browser runs any more
  state_ = State::Stopped;
  startTimer_.cancel();
  // A browser elsewhere is never closed (BrowserLauncher::stop).
  if (connection_ && !connection_->closed() && capabilities().ownedByTheRun)
    connection_->send("Browser.close", Json::object());
  // Closing the pipe ends the browser too, should it miss Browser.close.
  connection_.reset();
  launcher_->stop();
  sessions_.clear();
  clients_.clear();
  siteWindows_.forget();
}

}  // namespace platform::chromium

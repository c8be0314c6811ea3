#include "platform/web/chromium/browser.h"
#include "base/format.h"

#include <algorithm>

#include "platform/net/url.h"
#include "platform/web/chromium/json_fields.h"
#include "platform/web/chromium/pipe_transport.h"
#include "platform/web/chromium/url_policy.h"

namespace platform::chromium {

namespace {

// The text of the first member named key in the beginning of a message
// (which may be cut anywhere), or absent.
std::optional<std::string> leadingTextMember(const std::string& head, const std::string& key) {
  size_t at = head.find("\"" + key + "\":\"");
  if (at == std::string::npos) return std::nullopt;
  size_t open = at + key.size() + 3;
  for (size_t i = open + 1; i < head.size(); ++i) {
    if (head[i] == '\\') {
      ++i;
    } else if (head[i] == '"') {
      Json text = Json::parse(head.substr(open, i + 1 - open), nullptr, false);
      if (text.is_string()) return text.get<std::string>();
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

Browser::Browser(Callbacks callbacks, BrowserOptions options)
    : callbacks_(std::move(callbacks)), options_(std::move(options)) {}

Browser::~Browser() {
  shutdown();
}

void Browser::start(bool scriptsEnabled) {
  state_ = State::Starting;
  if (remote()) {
    // Bounded on its own, step by step.
    connector_ = std::make_unique<EndpointConnector>(
        options_.remoteAddress, options_.endpoint,
        life_.guard([this](std::unique_ptr<MessageTransport> transport, const std::string& why) {
          if (state_ != State::Starting) return;
          if (!transport) {
            fail(why);
            return;
          }
          sessionIsABrowser_ = connector_->webSocketPath().rfind("/devtools/browser/", 0) != 0;
          connected(std::move(transport));
        }));
    connector_->start();
    return;
  }
  process_ = std::make_unique<BrowserProcess>();
  std::string reason;
  if (!process_->start(scriptsEnabled, options_.binary, options_.extraFlags, &reason)) {
    fail(reason);
    return;
  }
  connected(std::make_unique<PipeTransport>(process_->takeMessageFd(), process_->takeCommandFd()));
}

void Browser::connected(std::unique_ptr<MessageTransport> transport) {
  connection_ = std::make_unique<DevToolsConnection>(
      std::move(transport),
      [this](const std::string& m, const Json& p, const std::string& s) { onEvent(m, p, s); },
      [this](const std::string& why) {
        if (state_ == State::Starting || state_ == State::Ready)
          fail(remote() ? urlWithPasswordMasked(options_.remoteAddress) + ": " + why
               : state_ == State::Starting ? "the browser exited while starting"
                                           : "the browser exited");
      },
      [this](const std::string& note) {
        if (callbacks_.note) callbacks_.note(note);
      });
  connection_->setCutMessageHandler([this](const std::string& head) { onCutMessage(head); });
  // A browser that never answers (a binary that is no browser, a browser
  // that hangs) must not hold the run: the page time-out does not start
  // before a browser is there.
  startTimer_ = Timer(BROWSER_START_SECONDS, life_.guard([this] {
    if (state_ == State::Starting)
      fail((remote() ? urlWithPasswordMasked(options_.remoteAddress) + ": " : std::string()) +
           "it did not answer within " + base::secondsText(BROWSER_START_SECONDS));
  }));
  onSetUp();
}

void Browser::onSetUp() {
  // Pages open in contexts of their own, which refuse downloads too; nothing
  // opens in the default one, which refuses them all the same (not so for a
  // browser elsewhere: its default context is not ours to change).
  if (!remote()) send("Browser.setDownloadBehavior", {{"behavior", "deny"}});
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
         if (remote()) {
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
  pausedIn.send(
      "Fetch.continueWithAuth",
      {{"requestId", requestId}, {"authChallengeResponse", {{"response", "CancelAuth"}}}});
}

void Browser::onEvent(const std::string& method, const Json& params, const std::string& sessionId) {
  // Paused requests are the browser's to answer, whether it paused them for
  // all or a page's session did (interceptsInSessions); the rest go to the
  // session's client.
  bool paused = method == "Fetch.requestPaused" || method == "Fetch.authRequired";
  Session in(*this, sessionId);
  if (!sessionId.empty() && !paused) {
    auto it = sessions_.find(sessionId);
    if (it != sessions_.end()) it->second->handleEvent(method, params, in);
    return;
  }
  if (method == "Fetch.requestPaused") {
    onRequestPaused(params, in);
  } else if (method == "Fetch.authRequired") {
    std::string requestId = textField(params, "requestId");
    std::string frameId = textField(params, "frameId");
    std::string url = textField(objectField(params, "request"), "url");
    for (BrowserClient* client : clients_) {
      if (client->ownsFrame(frameId)) {
        client->handleAuthRequired(requestId, url, in);
        return;
      }
    }
    cancelAuth(requestId, in);
  }
}

void Browser::onRequestPaused(const Json& params, const Session& pausedIn) {
  std::string requestId = textField(params, "requestId");
  std::string url = textField(objectField(params, "request"), "url");
  if (!mayLoadURL(url, options_.allowFileURLs)) {
    pausedIn.send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "AccessDenied"}});
    return;
  }
  pausedIn.send("Fetch.continueRequest", {{"requestId", requestId}});
}

void Browser::onCutMessage(const std::string& head) {
  // A request reported with a body too large to take (a page posting
  // megabytes) would wait paused for ever: its id and address come first in
  // the report, and it goes on, or fails when the address may not be loaded
  // (or cannot be read from what was kept).
  if (head.rfind("{\"method\":\"Fetch.requestPaused\"", 0) != 0) return;
  auto requestId = leadingTextMember(head, "requestId");
  if (!requestId) return;
  auto url = leadingTextMember(head, "url");
  if (url && mayLoadURL(*url, options_.allowFileURLs))
    send("Fetch.continueRequest", {{"requestId", *requestId}});
  else
    send("Fetch.failRequest", {{"requestId", *requestId}, {"errorReason", "AccessDenied"}});
}

void Browser::shutdown() {
  life_.renew();  // no callback of the old browser runs any more
  state_ = State::Stopped;
  startTimer_.cancel();
  // A browser elsewhere is never closed: its contexts of ours go with the
  // connection (they were made to be disposed of on detach).
  connector_.reset();
  if (connection_ && !connection_->closed() && !remote())
    connection_->send("Browser.close", Json::object());
  // Closing the pipe ends the browser too, should it miss Browser.close.
  connection_.reset();
  if (process_) {
    process_->stop(3.0);
    process_.reset();
  }
  sessions_.clear();
  clients_.clear();
}

}  // namespace platform::chromium

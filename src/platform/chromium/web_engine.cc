#include "platform/chromium/web_engine.h"

#include <glib-unix.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace platform::chromium {

namespace {

// Pages loading at once. Eight gave the best time for 100 pages within the
// memory budget (bench/README.md); SNAPGLYPH_MAX_PAGES overrides.
constexpr size_t DEFAULT_MAX_PAGES = 8;

size_t maxPagesFromEnvironment() {
  if (const char* text = std::getenv("SNAPGLYPH_MAX_PAGES")) {
    long value = std::strtol(text, nullptr, 10);
    if (value > 0 && value <= 256) return static_cast<size_t>(value);
  }
  return DEFAULT_MAX_PAGES;
}

// An interrupted run still closes its browser and removes the profile.
gboolean onTerminatingSignal(gpointer signalNumber) {
  WebEngine::instance().shutdown();
  std::_Exit(128 + GPOINTER_TO_INT(signalNumber));
  return G_SOURCE_REMOVE;
}

}  // namespace

WebEngine& WebEngine::instance() {
  static WebEngine* engine = new WebEngine;  // lives until the process ends
  return *engine;
}

WebEngine::WebEngine() : maxPages_(maxPagesFromEnvironment()) {}

void WebEngine::enqueue(EnginePage* page) {
  queue_.push_back(page);
  if (state_ == State::Stopped) start();
  if (state_ == State::Failed) {
    std::string reason = failure_;
    deferCall([this, page, reason] {
      if (std::find(queue_.begin(), queue_.end(), page) == queue_.end()) return;
      queue_.erase(std::find(queue_.begin(), queue_.end(), page));
      page->engineFailed(reason);
    });
    return;
  }
  pump();
}

void WebEngine::loadFinished(EnginePage* page) {
  size_t before = loading_.size();
  loading_.erase(std::remove(loading_.begin(), loading_.end(), page), loading_.end());
  if (loading_.size() != before) pump();
}

void WebEngine::release(EnginePage* page) {
  queue_.erase(std::remove(queue_.begin(), queue_.end(), page), queue_.end());
  active_.erase(std::remove(active_.begin(), active_.end(), page), active_.end());
  loading_.erase(std::remove(loading_.begin(), loading_.end(), page), loading_.end());
  for (auto it = sessions_.begin(); it != sessions_.end();)
    it = it->second == page ? sessions_.erase(it) : std::next(it);
  pump();
}

void WebEngine::pump() {
  if (state_ != State::Ready) return;
  while (!queue_.empty() && loading_.size() < maxPages_ && active_.size() < 2 * maxPages_) {
    EnginePage* page = queue_.front();
    queue_.pop_front();
    active_.push_back(page);
    loading_.push_back(page);
    page->open();
  }
}

void WebEngine::start() {
  state_ = State::Starting;
  process_ = std::make_unique<BrowserProcess>();
  std::string reason;
  if (!process_->start(&reason)) {
    fail(reason, true);
    return;
  }
  static bool signalsInstalled = false;
  if (!signalsInstalled) {
    signalsInstalled = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
      g_unix_signal_add(sig, onTerminatingSignal, GINT_TO_POINTER(sig));
  }
  connection_ = std::make_unique<DevToolsConnection>(
      process_->takeMessageFd(), process_->takeCommandFd(),
      [this](const std::string& m, const Json& p, const std::string& s) { onEvent(m, p, s); },
      [this] {
        if (state_ == State::Starting || state_ == State::Ready)
          fail("the browser exited", state_ == State::Starting);
      });
  send("Target.createBrowserContext", {{"disposeOnDetach", true}}, "",
       [this](const Json& result, const Json* error) {
         if (error || !result.contains("browserContextId")) {
           fail(error ? error->value("message", "no browser context") : "no browser context", true);
           return;
         }
         contextId_ = result["browserContextId"].get<std::string>();
         onReady();
       });
}

void WebEngine::onReady() {
  send("Browser.setDownloadBehavior", {{"behavior", "deny"}, {"browserContextId", contextId_}});
  // Every request pauses at the browser so that credential requests reach us
  // (out-of-process frames included); paused requests are continued at once.
  send("Fetch.enable",
       {{"handleAuthRequests", true}, {"patterns", Json::array({{{"urlPattern", "*"}}})}}, "",
       [this](const Json&, const Json*) {
         if (state_ != State::Starting) return;
         state_ = State::Ready;
         pump();
       });
}

void WebEngine::fail(const std::string& reason, bool atStart) {
  State previous = state_;
  state_ = State::Failed;
  failure_ =
      atStart ? "Cannot start the web browser: " + reason : "The web browser quit unexpectedly";
  if (failureReporter_)
    failureReporter_(previous == State::Starting || atStart, reason,
                     process_ ? process_->logTail() : std::string());
  if (connection_ && !connection_->closed()) connection_->close();
  std::vector<EnginePage*> affected(active_.begin(), active_.end());
  affected.insert(affected.end(), queue_.begin(), queue_.end());
  active_.clear();
  loading_.clear();
  queue_.clear();
  sessions_.clear();
  std::string message = failure_;
  for (EnginePage* page : affected) page->engineFailed(message);
}

void WebEngine::send(const std::string& method, Json params, const std::string& sessionId,
                     DevToolsConnection::ReplyHandler reply) {
  if (!connection_) {
    if (reply) {
      Json error = {{"message", "no browser"}};
      deferCall([reply, error] { reply(Json::object(), &error); });
    }
    return;
  }
  connection_->send(method, std::move(params), sessionId, std::move(reply));
}

void WebEngine::registerSession(const std::string& sessionId, EnginePage* page) {
  sessions_[sessionId] = page;
}

void WebEngine::unregisterSession(const std::string& sessionId) {
  sessions_.erase(sessionId);
}

void WebEngine::cancelAuth(const std::string& requestId) {
  send("Fetch.continueWithAuth",
       {{"requestId", requestId}, {"authChallengeResponse", {{"response", "CancelAuth"}}}});
}

void WebEngine::onEvent(const std::string& method, const Json& params,
                        const std::string& sessionId) {
  if (!sessionId.empty()) {
    auto it = sessions_.find(sessionId);
    if (it != sessions_.end()) it->second->handleEvent(method, params, sessionId);
    return;
  }
  if (method == "Fetch.requestPaused") {
    send("Fetch.continueRequest", {{"requestId", params.value("requestId", "")}});
  } else if (method == "Fetch.authRequired") {
    std::string requestId = params.value("requestId", "");
    std::string frameId = params.value("frameId", "");
    std::string url = params.contains("request") ? params["request"].value("url", "") : "";
    for (EnginePage* page : active_) {
      if (page->ownsFrame(frameId)) {
        page->handleAuthRequired(requestId, url);
        return;
      }
    }
    cancelAuth(requestId);
  }
}

void WebEngine::shutdown() {
  if (connection_ && !connection_->closed()) {
    connection_->send("Browser.close", Json::object());
  }
  // Closing the pipe ends the browser too, should it miss Browser.close.
  state_ = State::Stopped;  // what follows is no failure
  connection_.reset();
  if (process_) {
    process_->stop(3.0);
    process_.reset();
  }
  state_ = State::Stopped;
  queue_.clear();
  active_.clear();
  loading_.clear();
  sessions_.clear();
  contextId_.clear();
}

}  // namespace platform::chromium

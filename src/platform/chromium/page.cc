#include "platform/chromium/page.h"

#include <cstdlib>

#include <glib.h>

#include "platform/chromium/net_errors.h"

namespace platform {

using chromium::Json;
using chromium::WebEngine;

namespace {

// How long one page may take before it counts as failed;
// SNAPGLYPH_PAGE_TIMEOUT (seconds) overrides.
double pageTimeoutSeconds() {
  if (const char* text = std::getenv("SNAPGLYPH_PAGE_TIMEOUT")) {
    double value = std::strtod(text, nullptr);
    if (value > 0) return value;
  }
  return 60;
}

// Chromium asks for the site's icon (the page's <link rel=icon>, else
// /favicon.ico) a few milliseconds after the main frame of any http(s) page
// stops, error pages aside. The wait is generous for busy machines; it is only
// ever used up in full when no request comes.
constexpr double ICON_REQUEST_WAIT_SECONDS = 3;
// Bound on fetching a favicon once its request has started.
constexpr double ICON_FETCH_WAIT_SECONDS = 5;
// Favicon bodies larger than this are ignored.
constexpr size_t MAX_ICON_BYTES = 4 * 1024 * 1024;

// The bytes of base64 text from the browser (screenshots, response bodies).
std::string decodeBase64(const std::string& text) {
  gsize length = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return out;
}

bool isWebUrl(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

// ---- WebView: the public face, forwarding to its page -----------------------

WebView::WebView() : page_(std::make_unique<Page>(*this)) {}
WebView::~WebView() = default;
void WebView::setFrame(Rect frame) {
  page_->setFrame(frame);
}
Rect WebView::frame() const {
  return page_->frame();
}
void WebView::setAllowsScrolling(bool) {}  // scroll bars are hidden by the browser flags
void WebView::setDrawsBackground(bool) {}  // pages without a background get white
void WebView::setFrameLoadDelegate(WebViewDelegate* d) {
  page_->setFrameLoadDelegate(d);
}
void WebView::setResourceLoadDelegate(WebViewDelegate* d) {
  page_->setResourceLoadDelegate(d);
}
void WebView::setPreferences(std::shared_ptr<WebPreferences> p) {
  page_->setPreferences(std::move(p));
}
void WebView::setWantsIcon(bool wants) {
  page_->setWantsIcon(wants);
}
void WebView::setMainFrameURL(const std::string& url) {
  page_->load(url);
}
bool WebView::isLoading() const {
  return page_->isLoading();
}
void WebView::cacheDisplayInRect(Rect rect, std::function<void(std::optional<Image>)> done) {
  page_->capture(rect, std::move(done));
}

void shutdownWebEngine() {
  WebEngine::instance().shutdown();
}

void setWebEngineFailureReporter(
    std::function<void(bool, const std::string&, const std::string&)> reporter) {
  WebEngine::instance().setFailureReporter(std::move(reporter));
}

// ---- the page ---------------------------------------------------------------

WebView::Page::~Page() {
  if (phase_ != Phase::Idle && phase_ != Phase::Closed) close();
}

void WebView::Page::load(const std::string& url) {
  url_ = url;
  if (phase_ != Phase::Idle) return;  // one load per view
  phase_ = Phase::Queued;
  WebEngine::instance().enqueue(this);
}

bool WebView::Page::isLoading() const {
  switch (phase_) {
    case Phase::Queued:
    case Phase::Opening:
      return true;
    case Phase::Open:
      return !loadingFrames_.empty() || finishing_ || (!mainStopped_ && !mainFailed_);
    default:
      return false;
  }
}

void WebView::Page::open() {
  phase_ = Phase::Opening;
  pageTimer_ = Timer(pageTimeoutSeconds(), [this] { onPageTimeout(); });
  auto& engine = WebEngine::instance();
  engine.send(
      "Target.createTarget",
      {{"url", "about:blank"}, {"browserContextId", engine.browserContextId()}}, "",
      [this](const Json& result, const Json* error) {
        if (phase_ != Phase::Opening) {
          // Closed while the page was being made: close it straight away.
          if (!error && result.contains("targetId"))
            WebEngine::instance().send("Target.closeTarget", {{"targetId", result["targetId"]}});
          return;
        }
        if (error || !result.contains("targetId")) {
          failMainFrame(chromium::loadError(-2, "Cannot open a browser page", url_), true);
          return;
        }
        targetId_ = result["targetId"].get<std::string>();
        mainFrameId_ = targetId_;  // a page's main frame bears its target's id
        knownFrames_.insert(mainFrameId_);
        WebEngine::instance().send(
            "Target.attachToTarget", {{"targetId", targetId_}, {"flatten", true}}, "",
            [this](const Json& attached, const Json* attachError) {
              if (phase_ != Phase::Opening) return;
              if (attachError || !attached.contains("sessionId")) {
                failMainFrame(chromium::loadError(-2, "Cannot open a browser page", url_), true);
                return;
              }
              sessionId_ = attached["sessionId"].get<std::string>();
              WebEngine::instance().registerSession(sessionId_, this);
              phase_ = Phase::Open;
              setUpSession(sessionId_, true);
              navigate();
            });
      });
}

void WebView::Page::setUpSession(const std::string& sessionId, bool isMainSession) {
  auto& engine = WebEngine::instance();
  engine.send("Page.enable", Json::object(), sessionId);
  engine.send("Network.enable", Json::object(), sessionId);
  // Out-of-process frames attach as child sessions and wait until set up.
  engine.send("Target.setAutoAttach",
              {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}},
              sessionId);
  if (preferences_ && !preferences_->javaScriptEnabled())
    engine.send("Emulation.setScriptExecutionDisabled", {{"value", true}}, sessionId);
  if (isMainSession) {
    engine.send("Emulation.setDeviceMetricsOverride",
                {{"width", static_cast<int>(frame_.width)},
                 {"height", static_cast<int>(frame_.height)},
                 {"deviceScaleFactor", 1},
                 {"mobile", false}},
                sessionId);
  } else {
    engine.send("Runtime.runIfWaitingForDebugger", Json::object(), sessionId);
  }
}

void WebView::Page::navigate() {
  WebEngine::instance().send(
      "Page.navigate", {{"url", url_}}, sessionId_,
      [this](const Json& result, const Json* error) { onNavigated(result, error); });
}

void WebView::Page::onNavigated(const Json& result, const Json* error) {
  if (phase_ != Phase::Open) return;
  if (error) {
    // The browser refuses the URL text itself ("Cannot navigate to invalid URL").
    failMainFrame(chromium::loadError(chromium::netErrorCode("net::ERR_INVALID_URL"),
                                      error->value("message", "Cannot navigate to the URL"), url_),
                  true);
    return;
  }
  std::string errorText = result.value("errorText", "");
  if (errorText.empty()) return;
  bool isDownload = result.value("isDownload", false);
  if (errorText == "net::ERR_ABORTED" && !isDownload) {
    // Another navigation replaced this one; its outcome decides.
    ErrorValue cancelled = chromium::loadError(errorText, url_);
    cancelled.code = WEB_LOAD_CANCELLED;
    if (frameDelegate_)
      frameDelegate_->webViewDidFailProvisionalLoad(view_, cancelled, mainFrame());
    afterCallback();
    return;
  }
  ErrorValue failure = chromium::loadError(errorText, url_);
  if (isDownload) failure.userInfo["Download"] = "refused";
  failMainFrame(failure, true);
}

void WebView::Page::failMainFrame(const ErrorValue& error, bool provisional) {
  if (mainFailed_ || finishDelivered_) return;
  mainFailed_ = true;
  pageTimer_.cancel();
  WebEngine::instance().loadFinished(this);
  if (frameDelegate_) {
    if (provisional)
      frameDelegate_->webViewDidFailProvisionalLoad(view_, error, mainFrame());
    else
      frameDelegate_->webViewDidFailLoad(view_, error, mainFrame());
  }
  afterCallback();
}

void WebView::Page::engineFailed(const std::string& reason) {
  if (phase_ == Phase::Closed || phase_ == Phase::Idle) return;
  sessionId_.clear();
  childSessions_.clear();
  phase_ = Phase::Closed;
  loadingFrames_.clear();
  finishing_ = false;
  iconTimer_.cancel();
  pageTimer_.cancel();
  if (!mainFailed_ && !finishDelivered_) {
    mainFailed_ = true;
    if (frameDelegate_)
      frameDelegate_->webViewDidFailProvisionalLoad(view_, chromium::loadError(-2, reason, url_),
                                                    mainFrame());
  }
}

bool WebView::Page::ownsFrame(const std::string& frameId) const {
  return knownFrames_.count(frameId) > 0;
}

void WebView::Page::handleEvent(const std::string& method, const Json& params,
                                const std::string& sessionId) {
  if (phase_ != Phase::Open) return;
  auto& engine = WebEngine::instance();
  if (method == "Page.frameStartedLoading") {
    onFrameStarted(params.value("frameId", ""));
  } else if (method == "Page.frameStoppedLoading") {
    onFrameStopped(params.value("frameId", ""));
  } else if (method == "Page.frameAttached") {
    knownFrames_.insert(params.value("frameId", ""));
  } else if (method == "Page.frameNavigated") {
    if (params.contains("frame")) knownFrames_.insert(params["frame"].value("id", ""));
  } else if (method == "Page.frameDetached") {
    if (loadingFrames_.erase(params.value("frameId", ""))) checkFinished();
  } else if (method == "Page.javascriptDialogOpening") {
    // A dialog blocks the page, its load and captures until answered.
    engine.send("Page.handleJavaScriptDialog", {{"accept", false}}, sessionId);
  } else if (method == "Network.requestWillBeSent") {
    std::string requestId = params.value("requestId", "");
    Request request{params.contains("request") ? params["request"].value("url", "") : "",
                    params.value("type", ""), params.value("frameId", "")};
    if (mainStopped_ && iconRequestId_.empty() && request.type == "Other" &&
        request.frameId == mainFrameId_) {
      iconRequestId_ = requestId;
      if (finishing_)
        iconTimer_ = Timer(ICON_FETCH_WAIT_SECONDS, [this] { completeFinishing({}); });
    }
    requests_[requestId] = std::move(request);
  } else if (method == "Network.responseReceived") {
    if (params.value("requestId", "") == iconRequestId_ && params.contains("response"))
      iconStatus_ = params["response"].value("status", 0);
  } else if (method == "Network.loadingFinished") {
    std::string requestId = params.value("requestId", "");
    if (requestId == iconRequestId_) {
      iconLoaded_ = true;
      if (finishing_) fetchIconBody();
    }
    requests_.erase(requestId);
  } else if (method == "Network.loadingFailed") {
    std::string requestId = params.value("requestId", "");
    auto it = requests_.find(requestId);
    if (requestId == iconRequestId_) {
      iconFailed_ = true;
      if (finishing_) completeFinishing({});
    } else if (it != requests_.end() && params.value("type", "") == "Document" &&
               it->second.frameId != mainFrameId_ && !finishDelivered_) {
      // A sub-frame's document failed: the page counts as failed.
      ErrorValue error = chromium::loadError(params.value("errorText", ""), it->second.url);
      if (params.value("canceled", false)) error.code = WEB_LOAD_CANCELLED;
      WebFrame frame{it->second.frameId, false};
      if (frameDelegate_) frameDelegate_->webViewDidFailLoad(view_, error, frame);
      afterCallback();
    }
    if (it != requests_.end()) requests_.erase(it);
  } else if (method == "Target.attachedToTarget") {
    std::string child = params.value("sessionId", "");
    const Json& info = params.contains("targetInfo") ? params["targetInfo"] : Json::object();
    if (child.empty()) return;
    childSessions_.insert(child);
    engine.registerSession(child, this);
    if (info.value("type", "") == "iframe") {
      knownFrames_.insert(info.value("targetId", ""));
      setUpSession(child, false);
    } else {
      engine.send("Runtime.runIfWaitingForDebugger", Json::object(), child);
    }
  } else if (method == "Target.detachedFromTarget") {
    std::string child = params.value("sessionId", "");
    childSessions_.erase(child);
    engine.unregisterSession(child);
    if (loadingFrames_.erase(params.value("targetId", ""))) checkFinished();
  }
}

void WebView::Page::onFrameStarted(const std::string& frameId) {
  knownFrames_.insert(frameId);
  loadingFrames_.insert(frameId);
  if (frameId == mainFrameId_) mainStopped_ = false;
}

void WebView::Page::onFrameStopped(const std::string& frameId) {
  // A stop without a start of ours is the replayed state of about:blank.
  if (!loadingFrames_.erase(frameId)) return;
  if (frameId == mainFrameId_) mainStopped_ = true;
  if (mainStopped_ && loadingFrames_.empty()) {
    checkFinished();
  } else if (frameId != mainFrameId_ && frameDelegate_ && !finishDelivered_) {
    frameDelegate_->webViewDidFinishLoadForFrame(view_, WebFrame{frameId, false});
    afterCallback();
  }
}

void WebView::Page::checkFinished() {
  if (mainStopped_ && loadingFrames_.empty() && !finishing_ && !finishDelivered_) beginFinishing();
}

void WebView::Page::beginFinishing() {
  finishing_ = true;
  if (!wantsIcon_ || mainFailed_ || !isWebUrl(url_)) {
    completeFinishing({});
    return;
  }
  if (iconRequestId_.empty()) {
    iconTimer_ = Timer(ICON_REQUEST_WAIT_SECONDS, [this] { completeFinishing({}); });
  } else if (iconFailed_) {
    completeFinishing({});
  } else if (iconLoaded_) {
    fetchIconBody();
  } else {
    iconTimer_ = Timer(ICON_FETCH_WAIT_SECONDS, [this] { completeFinishing({}); });
  }
}

void WebView::Page::fetchIconBody() {
  if (iconFetching_) return;
  iconFetching_ = true;
  if (iconStatus_ < 200 || iconStatus_ >= 300) {
    completeFinishing({});
    return;
  }
  WebEngine::instance().send(
      "Network.getResponseBody", {{"requestId", iconRequestId_}}, sessionId_,
      [this](const Json& result, const Json* error) {
        if (!finishing_) return;
        std::optional<Image> icon;
        if (!error && result.contains("body") && result["body"].is_string()) {
          std::string body = result["body"].get<std::string>();
          if (result.value("base64Encoded", false)) body = decodeBase64(body);
          if (!body.empty() && body.size() <= MAX_ICON_BYTES) icon = Image::decode(body);
        }
        completeFinishing(std::move(icon));
      });
}

void WebView::Page::completeFinishing(std::optional<Image> icon) {
  if (!finishing_) return;
  finishing_ = false;
  finishDelivered_ = true;
  iconTimer_.cancel();
  pageTimer_.cancel();
  WebEngine::instance().loadFinished(this);
  if (icon && frameDelegate_) frameDelegate_->webViewDidReceiveIcon(view_, *icon, mainFrame());
  if (frameDelegate_ && phase_ == Phase::Open)
    frameDelegate_->webViewDidFinishLoadForFrame(view_, mainFrame());
  afterCallback();
}

void WebView::Page::onPageTimeout() {
  if (finishDelivered_ || mainFailed_) return;
  if (finishing_) {
    completeFinishing({});  // loaded; only the favicon was late
    return;
  }
  double seconds = pageTimeoutSeconds();
  std::string description = "The page did not finish loading within " +
                            std::to_string(static_cast<long>(seconds)) + " seconds (timed out).";
  failMainFrame(
      chromium::loadError(chromium::netErrorCode("net::ERR_TIMED_OUT"), description, url_), false);
}

void WebView::Page::handleAuthRequired(const std::string& requestId, const std::string& url) {
  AuthenticationChallenge challenge(*this, requestId, url);
  if (resourceDelegate_)
    resourceDelegate_->webViewDidReceiveAuthenticationChallenge(view_, requestId, challenge);
  // No credentials are ever given: an unanswered challenge is refused too.
  if (!challenge.answered()) cancelAuthenticationChallenge(challenge);
  afterCallback();
}

void WebView::Page::cancelAuthenticationChallenge(AuthenticationChallenge& challenge) {
  if (challenge.answered()) return;
  challenge.markAnswered();
  WebEngine::instance().cancelAuth(challenge.requestId());
}

void WebView::Page::capture(Rect rect, std::function<void(std::optional<Image>)> done) {
  if (phase_ != Phase::Open) {
    deferCall([done] { done(std::nullopt); });
    return;
  }
  ++pendingCaptures_;
  Json clip = {
      {"x", rect.x}, {"y", 0}, {"width", rect.width}, {"height", rect.height}, {"scale", 1}};
  WebEngine::instance().send(
      "Page.captureScreenshot", {{"format", "png"}, {"clip", clip}, {"optimizeForSpeed", true}},
      sessionId_, [this, done](const Json& result, const Json* error) {
        --pendingCaptures_;
        std::optional<Image> image;
        if (!error && result.contains("data") && result["data"].is_string()) {
          image = Image::decode(decodeBase64(result["data"].get<std::string>()));
        }
        done(std::move(image));
        afterCallback();
      });
}

void WebView::Page::afterCallback() {
  if (phase_ == Phase::Closed || phase_ == Phase::Idle || pendingCaptures_ > 0) return;
  WebViewDelegate* delegate = frameDelegate_ ? frameDelegate_ : resourceDelegate_;
  if (delegate && delegate->webViewMayClose(view_)) close();
}

void WebView::Page::close() {
  Phase previous = phase_;
  phase_ = Phase::Closed;
  pageTimer_.cancel();
  iconTimer_.cancel();
  finishing_ = false;
  loadingFrames_.clear();
  auto& engine = WebEngine::instance();
  if (previous == Phase::Open || previous == Phase::Opening) {
    if (!targetId_.empty()) engine.send("Target.closeTarget", {{"targetId", targetId_}});
  }
  engine.release(this);
}

}  // namespace platform

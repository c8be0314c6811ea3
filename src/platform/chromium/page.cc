#include "platform/chromium/page.h"

#include <algorithm>
#include <cstdlib>

#include "platform/background_work.h"
#include "platform/chromium/json_fields.h"
#include "platform/chromium/net_errors.h"
#include "platform/chromium/url_policy.h"
#include "platform/url.h"

namespace platform {

using chromium::boolField;
using chromium::Json;
using chromium::objectField;
using chromium::textField;

namespace {

// How long one page may take to open, load and settle before it counts as
// failed; SNAPGLYPH_PAGE_TIMEOUT (seconds) overrides.
double pageTimeoutSeconds() {
  if (const char* text = std::getenv("SNAPGLYPH_PAGE_TIMEOUT")) {
    double value = std::strtod(text, nullptr);
    if (value > 0) return value;
  }
  return 60;
}

// A capture of a page whose renderer is stuck never answers.
double captureTimeoutSeconds() {
  return std::min(pageTimeoutSeconds(), 20.0);
}

std::string secondsText(double seconds) {
  return std::to_string(static_cast<long>(seconds));
}

}  // namespace

WebView::Page::~Page() {
  // The delegate may be going away itself: it is not told.
  frameDelegate_ = resourceDelegate_ = nullptr;
  if (phase_ != Phase::Idle && phase_ != Phase::Closed) close();
}

// ---- what the view asks ------------------------------------------------------

void WebView::Page::load(const std::string& url) {
  url_ = url;
  if (phase_ != Phase::Idle) return;  // one load per view
  if (!chromium::mayLoadURL(url, chromium::fileURLsAllowed())) {
    // Refused before the browser sees it; told from the main loop like
    // every other outcome.
    phase_ = Phase::Closed;
    base::ErrorValue error = errorForURL(
        chromium::WEB_ERROR_UNSUPPORTED_URL,
        "unsupported URL: pages load from http, https, data and about:blank only (scheme \"" +
            urlScheme(url) + "\")");
    deferCall(life_.guard([this, error] { reportFailure(error, true, mainFrame()); }));
    return;
  }
  phase_ = Phase::Queued;
  engine_.enqueue(this);
}

bool WebView::Page::isLoading() const {
  switch (phase_) {
    case Phase::Queued:
    case Phase::Opening:
      return true;
    case Phase::Open:
      return !loadingFrames_.empty() || settling_ || (!mainStopped_ && !mainFailed_);
    default:
      return false;
  }
}

void WebView::Page::capture(CaptureHandler done) {
  if (phase_ == Phase::Idle || phase_ == Phase::Closed) {
    base::ErrorValue error = errorForURL(-2, "The page is not open and cannot be captured.");
    deferCall(life_.guard([done, error] { done(std::nullopt, error); }));
    return;
  }
  captures_[nextCapture_++].done = std::move(done);
  sendCaptures();
}

// ---- opening -----------------------------------------------------------------

void WebView::Page::open(chromium::Browser& browser, chromium::TabPool& tabs) {
  browser_ = &browser;
  tabs_ = &tabs;
  phase_ = Phase::Opening;
  deadline_ = Timer(pageTimeoutSeconds(), life_.guard([this] { onDeadline(); }));
  tabs.take([this, watch = life_.watch()](std::optional<chromium::Tab> tab) {
    if (!watch.alive() || phase_ != Phase::Opening || !browser_) return false;
    if (tab)
      openInKeptTab(*tab);
    else
      createTab();
    return true;
  });
}

void WebView::Page::createTab() {
  browser_->send("Target.createTarget",
                 {{"url", "about:blank"}, {"browserContextId", browser_->browserContextId()}}, "",
                 life_.guard([this](const Json& result, const Json* error) {
                   onTargetCreated(result, error);
                 }));
}

void WebView::Page::onTargetCreated(const Json& result, const Json* error) {
  targetId_ = textField(result, "targetId");
  if (phase_ != Phase::Opening || !browser_) return;
  if (error || targetId_.empty()) {
    failMainFrame(errorForURL(-2, "Cannot open a browser page"), true);
    return;
  }
  mainFrameId_ = targetId_;  // a page's main frame bears its target's id
  knownFrames_.insert(mainFrameId_);
  browser_->send("Target.attachToTarget", {{"targetId", targetId_}, {"flatten", true}}, "",
                 life_.guard([this](const Json& attached, const Json* attachError) {
                   onAttached(attached, attachError);
                 }));
}

void WebView::Page::onAttached(const Json& result, const Json* error) {
  if (phase_ != Phase::Opening || !browser_) return;
  sessionId_ = textField(result, "sessionId");
  if (error || sessionId_.empty()) {
    failMainFrame(errorForURL(-2, "Cannot open a browser page"), true);
    return;
  }
  browser_->registerSession(sessionId_, this);
  phase_ = Phase::Open;
  setUpSession(sessionId_, true);
  // The page is set up (scripts off for -js among it) before anything loads:
  // the settings travel to the renderer on their own way, and a navigation
  // sent at once can reach a new renderer first. The session answers in
  // order, so the answer to a last, empty command means all have taken.
  browser_->send("Runtime.runIfWaitingForDebugger", Json::object(), sessionId_,
                 life_.guard([this](const Json&, const Json*) {
                   if (phase_ == Phase::Open) navigate();
                 }));
}

void WebView::Page::openInKeptTab(const chromium::Tab& tab) {
  // The tab is blank and its session set up as a new one would be; only the
  // size may differ from the page that had it before.
  targetId_ = mainFrameId_ = tab.targetId;
  sessionId_ = tab.sessionId;
  tabPages_ = tab.pages + 1;
  knownFrames_.insert(mainFrameId_);
  browser_->registerSession(sessionId_, this);
  phase_ = Phase::Open;
  if (tab.width != static_cast<int>(frame_.width) || tab.height != static_cast<int>(frame_.height))
    emulateViewSize(sessionId_);
  navigate();
}

void WebView::Page::emulateViewSize(const std::string& sessionId) {
  browser_->send("Emulation.setDeviceMetricsOverride",
                 {{"width", static_cast<int>(frame_.width)},
                  {"height", static_cast<int>(frame_.height)},
                  {"deviceScaleFactor", 1},
                  {"mobile", false}},
                 sessionId);
}

void WebView::Page::navigate() {
  browser_->send("Page.navigate", {{"url", url_}}, sessionId_,
                 life_.guard([this](const Json& navigated, const Json* navigateError) {
                   onNavigated(navigated, navigateError);
                 }));
}

void WebView::Page::setUpSession(const std::string& sessionId, bool isMainSession) {
  browser_->send("Page.enable", Json::object(), sessionId);
  // The engine follows requests but never asks for a body: none is kept
  // for it (which spares the browser about 5 % of its time a page).
  browser_->send("Network.enable", {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}},
                 sessionId);
  // Out-of-process frames attach as child sessions and wait until set up.
  browser_->send("Target.setAutoAttach",
                 {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}},
                 sessionId);
  if (preferences_ && !preferences_->javaScriptEnabled())
    browser_->send("Emulation.setScriptExecutionDisabled", {{"value", true}}, sessionId);
  if (isMainSession) {
    browser_->send("Inspector.enable", Json::object(), sessionId);  // tells of renderer crashes
    emulateViewSize(sessionId);
  } else {
    browser_->send("Runtime.runIfWaitingForDebugger", Json::object(), sessionId);
  }
}

void WebView::Page::onNavigated(const Json& result, const Json* error) {
  if (phase_ != Phase::Open) return;
  if (error) {
    // The browser refuses the URL text itself ("Cannot navigate to invalid URL").
    std::string message = textField(*error, "message");
    failMainFrame(errorForURL(chromium::netErrorCode("net::ERR_INVALID_URL"),
                              message.empty() ? "Cannot navigate to the URL" : message),
                  true);
    return;
  }
  std::string errorText = textField(result, "errorText");
  if (errorText.empty()) return;
  bool isDownload = boolField(result, "isDownload");
  if (errorText == "net::ERR_ABORTED" && !isDownload) {
    // Another navigation replaced this one; its outcome decides.
    base::ErrorValue cancelled = chromium::loadError(errorText, url_);
    cancelled.code = WEB_LOAD_CANCELLED;
    reportFailure(cancelled, true, mainFrame());
    return;
  }
  base::ErrorValue failure = chromium::loadError(errorText, url_);
  if (isDownload) failure.userInfo["Download"] = "refused";
  failMainFrame(failure, true);
}

// ---- events ------------------------------------------------------------------

void WebView::Page::handleEvent(const std::string& method, const Json& params,
                                const std::string& sessionId) {
  if (phase_ != Phase::Open) return;
  std::string domain = method.substr(0, method.find('.'));
  if (domain == "Page") {
    onPageEvent(method, params, sessionId);
  } else if (domain == "Network") {
    onNetworkEvent(method, params);
  } else if (domain == "Target") {
    onTargetEvent(method, params);
  } else if (method == "Inspector.targetCrashed" && sessionId == sessionId_) {
    failForGood(errorForURL(chromium::WEB_ERROR_PAGE_CRASHED, "The page's renderer crashed."));
  }
}

void WebView::Page::onPageEvent(const std::string& method, const Json& params,
                                const std::string& sessionId) {
  if (method == "Page.frameStartedLoading") {
    onFrameStarted(textField(params, "frameId"));
  } else if (method == "Page.frameStoppedLoading") {
    onFrameStopped(textField(params, "frameId"));
  } else if (method == "Page.frameAttached") {
    addKnownFrame(textField(params, "frameId"));
  } else if (method == "Page.frameNavigated") {
    const Json& frame = objectField(params, "frame");
    addKnownFrame(textField(frame, "id"));
    if (textField(frame, "id") == mainFrameId_) mainOrigin_ = textField(frame, "securityOrigin");
  } else if (method == "Page.frameDetached") {
    if (loadingFrames_.erase(textField(params, "frameId"))) checkSettled();
  } else if (method == "Page.javascriptDialogOpening") {
    // A dialog blocks the page, its load and captures until answered.
    browser_->send("Page.handleJavaScriptDialog", {{"accept", false}}, sessionId);
  }
}

void WebView::Page::onNetworkEvent(const std::string& method, const Json& params) {
  if (method == "Network.requestWillBeSent") {
    // Only documents are followed: their failures are the frames' failures.
    if (textField(params, "type") == "Document")
      documentRequests_[textField(params, "requestId")] =
          Request{textField(objectField(params, "request"), "url"), textField(params, "frameId")};
  } else if (method == "Network.loadingFinished") {
    documentRequests_.erase(textField(params, "requestId"));
  } else if (method == "Network.loadingFailed") {
    auto it = documentRequests_.find(textField(params, "requestId"));
    if (it == documentRequests_.end()) return;
    Request request = it->second;
    documentRequests_.erase(it);
    onDocumentFailed(request, params);
  }
}

void WebView::Page::onDocumentFailed(const Request& request, const Json& params) {
  std::string errorText = textField(params, "errorText");
  base::ErrorValue error = chromium::loadError(errorText, request.url);
  bool cancelled = boolField(params, "canceled") || errorText == "net::ERR_ABORTED";
  if (cancelled) error.code = WEB_LOAD_CANCELLED;
  if (request.frameId == mainFrameId_) {
    // The first navigation's failure also comes with the reply to
    // Page.navigate; whichever arrives first is told.
    if (cancelled)
      reportFailure(error, true, mainFrame());
    else
      failMainFrame(error, true);
  } else {
    reportFailure(error, false, WebFrame{request.frameId, false});
  }
}

void WebView::Page::onTargetEvent(const std::string& method, const Json& params) {
  if (method == "Target.attachedToTarget") {
    std::string child = textField(params, "sessionId");
    const Json& info = objectField(params, "targetInfo");
    if (child.empty()) return;
    childSessions_.insert(child);
    browser_->registerSession(child, this);
    if (textField(info, "type") == "iframe") {
      addKnownFrame(textField(info, "targetId"));
      setUpSession(child, false);
    } else {
      browser_->send("Runtime.runIfWaitingForDebugger", Json::object(), child);
    }
  } else if (method == "Target.detachedFromTarget") {
    std::string child = textField(params, "sessionId");
    childSessions_.erase(child);
    browser_->unregisterSession(child);
    if (loadingFrames_.erase(textField(params, "targetId"))) checkSettled();
  }
}

void WebView::Page::onFrameStarted(const std::string& frameId) {
  if (frameId.empty()) return;
  knownFrames_.insert(frameId);
  loadingFrames_.insert(frameId);
  if (frameId == mainFrameId_) {
    mainStopped_ = false;
    // A capture on its way is asked again of the new document once it has
    // loaded (the old one's answer, should it come, is void).
    for (auto& [id, capture] : captures_) capture.sent = false;
  }
  // A navigation that begins while the icon is looked up (a reload, a script
  // redirect) takes the finish over: the page settles when it stops.
  settling_ = false;
}

void WebView::Page::onFrameStopped(const std::string& frameId) {
  // A stop without a start of ours is the replayed state of about:blank.
  if (!loadingFrames_.erase(frameId)) return;
  if (frameId == mainFrameId_) mainStopped_ = true;
  if (mainStopped_ && loadingFrames_.empty()) {
    checkSettled();
    sendCaptures();  // those a navigation held back
  } else if (frameId != mainFrameId_ && frameDelegate_ && !finishDelivered_) {
    frameDelegate_->webViewDidFinishLoadForFrame(view_, WebFrame{frameId, false});
    afterCallback();
  }
}

// ---- settling ----------------------------------------------------------------

void WebView::Page::checkSettled() {
  if (phase_ == Phase::Open && mainStopped_ && loadingFrames_.empty() && !settling_ &&
      !mainFailed_ && !attemptSettled_)
    beginSettling();
}

void WebView::Page::beginSettling() {
  settling_ = true;
  if (!wantsIcon_ || finishDelivered_) {
    finishSettling(nullptr);
    return;
  }
  favicon_ = std::make_unique<chromium::FaviconLoader>(
      *browser_, engine_.faviconCache(), sessionId_, mainFrameId_,
      life_.guard([this](chromium::SharedImage icon) { finishSettling(std::move(icon)); }));
  favicon_->start();
}

void WebView::Page::finishSettling(chromium::SharedImage icon) {
  if (!settling_) return;  // a new navigation began meanwhile
  settling_ = false;
  attemptSettled_ = true;
  deadline_.cancel();
  engine_.loadFinished(this);
  if (!finishDelivered_) {
    finishDelivered_ = true;
    if (icon && frameDelegate_) frameDelegate_->webViewDidReceiveIcon(view_, *icon, mainFrame());
    if (frameDelegate_ && phase_ == Phase::Open && !isLoading())
      frameDelegate_->webViewDidFinishLoadForFrame(view_, mainFrame());
  }
  sendCaptures();
  afterCallback();
}

// ---- failures ----------------------------------------------------------------

void WebView::Page::reportFailure(const base::ErrorValue& error, bool provisional,
                                  const WebFrame& frame) {
  // While a capture is on its way the page has been given over to the
  // composition; what happens to it meanwhile is no longer its outcome.
  if (!captures_.empty()) return;
  if (frameDelegate_) {
    if (provisional)
      frameDelegate_->webViewDidFailProvisionalLoad(view_, error, frame);
    else
      frameDelegate_->webViewDidFailLoad(view_, error, frame);
  }
  afterCallback();
}

void WebView::Page::failMainFrame(const base::ErrorValue& error, bool provisional) {
  if (mainFailed_) return;
  mainFailed_ = true;
  settling_ = false;
  if (!finishDelivered_) deadline_.cancel();
  engine_.loadFinished(this);
  reportFailure(error, provisional, mainFrame());
}

void WebView::Page::failForGood(const base::ErrorValue& error) {
  misbehaved_ = true;
  // Captures waiting for the page get the error; without any, the delegate
  // is told like of any failed load.
  auto captures = std::move(captures_);
  captures_.clear();
  bool hadCaptures = !captures.empty();
  close();
  if (hadCaptures) {
    for (auto& [id, capture] : captures) capture.done(std::nullopt, error);
  } else if (frameDelegate_) {
    if (finishDelivered_)
      frameDelegate_->webViewDidFailLoad(view_, error, mainFrame());
    else
      frameDelegate_->webViewDidFailProvisionalLoad(view_, error, mainFrame());
  }
}

void WebView::Page::onDeadline() {
  if (settling_) {
    finishSettling(nullptr);  // loaded; only the icon was late
    return;
  }
  if (attemptSettled_ || mainFailed_) return;
  misbehaved_ = true;
  failMainFrame(errorForURL(chromium::netErrorCode("net::ERR_TIMED_OUT"),
                            "The page did not finish loading within " +
                                secondsText(pageTimeoutSeconds()) + " seconds (timed out)."),
                false);
}

void WebView::Page::engineFailed(const base::ErrorValue& error) {
  if (phase_ == Phase::Idle || phase_ == Phase::Closed) return;
  base::ErrorValue own = error;
  own.userInfo["URL"] = urlWithPasswordMasked(url_);
  failForGood(own);
}

void WebView::Page::browserLost() {
  browser_ = nullptr;  // already gone, and its tabs with it
  tabs_ = nullptr;
  if (phase_ == Phase::Idle || phase_ == Phase::Closed) return;
  if (retried_) {
    failForGood(errorForURL(chromium::WEB_ERROR_BROWSER_QUIT_TWICE,
                            "The web browser quit twice while this page was open."));
    return;
  }
  retried_ = true;
  resetForRetry();
  engine_.enqueue(this, true);
}

void WebView::Page::engineShutDown() {
  browser_ = nullptr;
  tabs_ = nullptr;
  phase_ = Phase::Closed;
  deadline_.cancel();
  favicon_.reset();
  for (auto& [id, capture] : captures_) capture.timer.cancel();
}

void WebView::Page::resetForRetry() {
  life_.renew();  // what the old browser still had to say is void
  phase_ = Phase::Queued;
  tabPages_ = 1;
  targetId_.clear();
  sessionId_.clear();
  mainFrameId_.clear();
  mainOrigin_.clear();
  childSessions_.clear();
  knownFrames_.clear();
  loadingFrames_.clear();
  documentRequests_.clear();
  mainStopped_ = mainFailed_ = settling_ = attemptSettled_ = false;
  favicon_.reset();
  deadline_.cancel();
  for (auto& [id, capture] : captures_) {
    capture.sent = false;
    capture.timer.cancel();
  }
}

// ---- credentials ---------------------------------------------------------------

void WebView::Page::addKnownFrame(const std::string& frameId) {
  if (!frameId.empty()) knownFrames_.insert(frameId);
}

bool WebView::Page::ownsFrame(const std::string& frameId) const {
  return !frameId.empty() && knownFrames_.count(frameId) > 0;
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
  if (browser_) browser_->cancelAuth(challenge.requestId());
}

// ---- captures ------------------------------------------------------------------

void WebView::Page::sendCaptures() {
  // Not while the main frame navigates: a capture asked then is never
  // answered when the new document replaces the old one in its renderer.
  if (phase_ != Phase::Open || !attemptSettled_ || !browser_ || !mainStopped_) return;
  for (auto& [id, capture] : captures_) {
    if (capture.sent) continue;
    capture.sent = true;
    int captureId = id;
    int attempt = ++capture.attempt;
    if (!capture.timer.pending())
      capture.timer = Timer(captureTimeoutSeconds(), life_.guard([this, captureId] {
        misbehaved_ = true;
        endCapture(captureId, std::nullopt,
                   errorForURL(chromium::netErrorCode("net::ERR_TIMED_OUT"),
                               "The page could not be captured within " +
                                   secondsText(captureTimeoutSeconds()) + " seconds (timed out)."));
      }));
    // What the view shows, also when the page has scrolled (a #fragment, a
    // script): the visual viewport, rendered at the size the capture is used
    // at, which spares the transfer and the scaling of a full-size image.
    browser_->send("Page.getLayoutMetrics", Json::object(), sessionId_,
                   life_.guard([this, captureId, attempt](const Json& metrics, const Json*) {
                     if (isCurrentAttempt(captureId, attempt))
                       sendScreenshot(captureId, attempt,
                                      objectField(metrics, "cssVisualViewport"));
                   }));
  }
}

bool WebView::Page::isCurrentAttempt(int captureId, int attempt) const {
  auto it = captures_.find(captureId);
  return it != captures_.end() && it->second.sent && it->second.attempt == attempt;
}

void WebView::Page::sendScreenshot(int captureId, int attempt, const Json& viewport) {
  if (!browser_) return;
  double side = capturePixels_ > 0 ? capturePixels_ : frame_.width;
  Json clip = {{"x", chromium::numberField(viewport, "pageX")},
               {"y", chromium::numberField(viewport, "pageY")},
               {"width", frame_.width},
               {"height", frame_.height},
               {"scale", side / frame_.width}};
  browser_->send(
      "Page.captureScreenshot", {{"format", "png"}, {"optimizeForSpeed", true}, {"clip", clip}},
      sessionId_, life_.guard([this, captureId, attempt](const Json& result, const Json* error) {
        if (!isCurrentAttempt(captureId, attempt)) return;
        base::ErrorValue failure =
            errorForURL(-2, error ? "The page cannot be captured: " + textField(*error, "message")
                                  : "The page's capture cannot be read.");
        std::string data = textField(result, "data");
        if (error || data.empty()) {
          endCapture(captureId, std::nullopt, failure);
          return;
        }
        // Decoded off the main loop; an answer that comes back after the
        // capture timed out or was asked again is void.
        auto image = std::make_shared<std::optional<Image>>();
        runInBackground(
            [image, data = std::move(data)] { *image = Image::decode(decodeBase64Text(data)); },
            life_.guard([this, captureId, attempt, image, failure] {
              if (isCurrentAttempt(captureId, attempt))
                endCapture(captureId, std::move(*image), failure);
            }));
      }));
}

void WebView::Page::endCapture(int id, std::optional<Image> image, const base::ErrorValue& error) {
  auto it = captures_.find(id);
  if (it == captures_.end()) return;
  CaptureHandler done = std::move(it->second.done);
  captures_.erase(it);
  done(std::move(image), error);
  afterCallback();
}

// ---- closing -------------------------------------------------------------------

void WebView::Page::afterCallback() {
  if (phase_ == Phase::Idle || phase_ == Phase::Closed || !captures_.empty()) return;
  WebViewDelegate* delegate = frameDelegate_ ? frameDelegate_ : resourceDelegate_;
  if (delegate && delegate->webViewMayClose(view_)) close();
}

bool WebView::Page::tabMayBeKept() const {
  // Only a tab whose page loaded, settled and was captured in time, and
  // that is not loading anything new, serves another page.
  return phase_ == Phase::Open && tabs_ && !sessionId_.empty() && attemptSettled_ && !mainFailed_ &&
         !misbehaved_ && !settling_ && loadingFrames_.empty() && mainStopped_;
}

void WebView::Page::close() {
  Phase previous = phase_;
  bool keepTab = tabMayBeKept();
  phase_ = Phase::Closed;
  deadline_.cancel();
  favicon_.reset();
  settling_ = false;
  loadingFrames_.clear();
  for (auto& [id, capture] : captures_) capture.timer.cancel();
  if (browser_ && keepTab) {
    // The pool routes the tab's session now; the page's other sessions
    // leave with the page (engine_.release below).
    tabs_->giveBack({targetId_, sessionId_, static_cast<int>(frame_.width),
                     static_cast<int>(frame_.height), tabPages_},
                    mainOrigin_);
  } else if (browser_ && (previous == Phase::Open || previous == Phase::Opening) &&
             !targetId_.empty()) {
    if (!sessionId_.empty()) chromium::clearStorageOfOrigin(*browser_, sessionId_, mainOrigin_);
    browser_->send("Target.closeTarget", {{"targetId", targetId_}});
  }
  browser_ = nullptr;
  tabs_ = nullptr;
  // What a closed page keeps is what it needs to answer isLoading().
  knownFrames_.clear();
  childSessions_.clear();
  documentRequests_.clear();
  engine_.release(this);
  WebViewDelegate* delegate = frameDelegate_ ? frameDelegate_ : resourceDelegate_;
  if (delegate && previous != Phase::Idle) delegate->webViewDidClose(view_);
}

base::ErrorValue WebView::Page::errorForURL(int code, const std::string& description) const {
  return chromium::loadError(code, description, url_);
}

}  // namespace platform

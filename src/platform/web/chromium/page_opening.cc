// How a page opens in a browser: a private context and a tab of its own,
// its sessions set up, and its navigation.
#include "platform/web/chromium/json_fields.h"
#include "platform/web/chromium/net_errors.h"
#include "platform/web/chromium/page.h"
#include "platform/web/chromium/page_attempt.h"
#include "platform/web/chromium/url_policy.h"

namespace platform {

using chromium::boolField;
using chromium::Json;
using chromium::textField;

// ---- opening -----------------------------------------------------------------

void WebView::Page::open(chromium::SessionHost& browser) {
  browser_ = &browser;
  phase_ = Phase::Opening;
  attempt_ = std::make_unique<Attempt>(
      browser, engine_.pageBounds().loadSeconds,
      chromium::LoadWatcher::Events{[this](chromium::SharedImage icon) { onSettled(icon); },
                                    [this] { onTimedOut(); },
                                    [this] {
                                      engine_.loadFinished(this);
                                      tellWhetherOnlyIconPending();
                                    },
                                    [this](chromium::SharedImage icon) { onLateIcon(icon); }});
  // A link comes from outside: its page sees a browser as fresh as a new
  // private window, and nothing it leaves (storage, cookies, credentials,
  // service workers, caches, permissions, window.name, history) reaches
  // another link. The context goes when the page closes.
  browser_->send("Target.createBrowserContext", {{"disposeOnDetach", true}}, "",
                 attempt_->life.guard([this](const Json& result, const Json* error) {
                   onContextCreated(result, error);
                 }));
}

void WebView::Page::onContextCreated(const Json& result, const Json* error) {
  attempt_->contextId = textField(result, "browserContextId");
  if (phase_ != Phase::Opening || !browser_) {
    disposeContext();  // the page closed meanwhile
    return;
  }
  if (error || attempt_->contextId.empty()) {
    failMainFrame(errorForURL(-2, "Cannot open a browser page"), true);
    return;
  }
  browser_->send("Browser.setDownloadBehavior",
                 {{"behavior", "deny"}, {"browserContextId", attempt_->contextId}});
  browser_->send("Target.createTarget",
                 {{"url", "about:blank"}, {"browserContextId", attempt_->contextId}}, "",
                 attempt_->life.guard([this](const Json& created, const Json* createError) {
                   onTargetCreated(created, createError);
                 }));
}

void WebView::Page::disposeContext() {
  if (attempt_->contextId.empty()) return;
  // Closes the page's target with it.
  attempt_->browser.send("Target.disposeBrowserContext",
                         {{"browserContextId", attempt_->contextId}});
  attempt_->contextId.clear();
}

void WebView::Page::onTargetCreated(const Json& result, const Json* error) {
  attempt_->targetId = textField(result, "targetId");
  if (phase_ != Phase::Opening || !browser_) return;
  if (error || attempt_->targetId.empty()) {
    failMainFrame(errorForURL(-2, "Cannot open a browser page"), true);
    return;
  }
  attempt_->frames.setMainFrame(attempt_->targetId);
  browser_->send("Target.attachToTarget", {{"targetId", attempt_->targetId}, {"flatten", true}}, "",
                 attempt_->life.guard([this](const Json& attached, const Json* attachError) {
                   onAttached(attached, attachError);
                 }));
}

void WebView::Page::onAttached(const Json& result, const Json* error) {
  if (phase_ != Phase::Opening || !browser_) return;
  attempt_->sessionId = textField(result, "sessionId");
  if (error || attempt_->sessionId.empty()) {
    failMainFrame(errorForURL(-2, "Cannot open a browser page"), true);
    return;
  }
  browser_->registerSession(attempt_->sessionId, this);
  phase_ = Phase::Open;
  setUpSession(attempt_->sessionId, true);
  // The page is set up (scripts off for -js among it) before anything loads:
  // the settings travel to the renderer on their own way, and a navigation
  // sent at once can reach a new renderer first. The session answers in
  // order, so the answer to a last, empty command means all have taken.
  browser_->send("Runtime.runIfWaitingForDebugger", Json::object(), attempt_->sessionId,
                 attempt_->life.guard([this](const Json&, const Json*) {
                   if (phase_ == Phase::Open) navigate();
                 }));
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
  browser_->send("Page.navigate", {{"url", url_}}, attempt_->sessionId,
                 attempt_->life.guard([this](const Json& navigated, const Json* navigateError) {
                   onNavigated(navigated, navigateError);
                 }));
}

void WebView::Page::setUpSession(const std::string& sessionId, bool isMainSession) {
  browser_->send("Page.enable", Json::object(), sessionId);
  // The engine follows requests but never asks for a body: none is kept
  // for it (which spares the browser about 5 % of its time a page).
  browser_->send("Network.enable",
                 {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}, {"maxPostDataSize", 1}},
                 sessionId);
  // Where the browser does not pause every request itself, the session
  // pauses its own (the browser's request hook answers them).
  if (browser_->interceptsInSessions())
    browser_->send("Fetch.enable",
                   {{"handleAuthRequests", true}, {"patterns", chromium::pausedRequestPatterns()}},
                   sessionId);
  // Out-of-process frames attach as child sessions and wait until set up.
  browser_->send("Target.setAutoAttach",
                 {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}},
                 sessionId);
  if (preferences_ && !preferences_->javaScriptEnabled())
    browser_->send("Emulation.setScriptExecutionDisabled", {{"value", true}}, sessionId);
  // The reader the page is shown to: a browser with a window, in the
  // user's languages and colour scheme.
  const chromium::PageEnvironment& reader = engine_.pageEnvironment();
  if (!browser_->userAgent().empty())
    browser_->send(
        "Emulation.setUserAgentOverride",
        {{"userAgent", browser_->userAgent()}, {"acceptLanguage", reader.acceptLanguage}},
        sessionId);
  browser_->send("Emulation.setLocaleOverride", {{"locale", reader.locale}}, sessionId);
  // As a browser a person uses says it, before any script of the page runs.
  if (browser_->showsAutomation())
    browser_->send("Page.addScriptToEvaluateOnNewDocument",
                   {{"source",
                     "Object.defineProperty(Navigator.prototype, 'webdriver', "
                     "{get: () => false, configurable: true, enumerable: true});"}},
                   sessionId);
  browser_->send(
      "Emulation.setEmulatedMedia",
      {{"features", Json::array({{{"name", "prefers-color-scheme"},
                                  {"value", reader.darkColorScheme ? "dark" : "light"}}})}},
      sessionId);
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

}  // namespace platform

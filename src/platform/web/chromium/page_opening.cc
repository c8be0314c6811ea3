// How a page opens in a browser: a private context and a tab of its own,
// its sessions set up, and its navigation.
#include "platform/web/chromium/json_fields.h"
#include "platform/web/chromium/net_errors.h"
#include "platform/web/chromium/page.h"
#include "platform/web/chromium/page_attempt.h"
#include "platform/web/chromium/url_policy.h"

namespace platform::chromium {

// ---- opening -----------------------------------------------------------------

void Page::open(SessionHost& browser) {
  browser_ = &browser;
  phase_ = Phase::Opening;
  attempt_ = std::make_unique<PageAttempt>(
      browser, engine_.pageBounds().loadSeconds,
      LoadWatcher::Events{[this](SharedImage icon) { onSettled(icon); }, [this] { onTimedOut(); },
                          [this] {
                            engine_.loadFinished(this);
                            tellWhetherOnlyIconPending();
                          },
                          [this](SharedImage icon) { onLateIcon(icon); }});
  // A link comes from outside: its page sees a browser as fresh as a new
  // private window, and nothing it leaves (storage, cookies, credentials,
  // service workers, caches, permissions, window.name, history) reaches
  // another link. The context goes when the page closes.
  browser_->send("Target.createBrowserContext", {{"disposeOnDetach", true}}, "",
                 attempt_->life.guard([this](const Json& result, const Json* error) {
                   onContextCreated(result, error);
                 }));
}

void Page::onContextCreated(const Json& result, const Json* error) {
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

void Page::disposeContext() {
  if (attempt_->contextId.empty()) return;
  // Closes the page's target with it.
  attempt_->browser.send("Target.disposeBrowserContext",
                         {{"browserContextId", attempt_->contextId}});
  attempt_->contextId.clear();
}

void Page::onTargetCreated(const Json& result, const Json* error) {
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

void Page::onAttached(const Json& result, const Json* error) {
  if (phase_ != Phase::Opening || !browser_) return;
  attempt_->session = Session(*browser_, textField(result, "sessionId"));
  if (error || attempt_->session.id().empty()) {
    failMainFrame(errorForURL(-2, "Cannot open a browser page"), true);
    return;
  }
  browser_->registerSession(attempt_->session.id(), this);
  phase_ = Phase::Open;
  setUpSession(attempt_->session, true);
  // The page is set up (scripts off for -js among it) before anything loads:
  // the settings travel to the renderer on their own way, and a navigation
  // sent at once can reach a new renderer first. The session answers in
  // order, so the answer to a last, empty command means all have taken.
  attempt_->session.send("Runtime.runIfWaitingForDebugger", Json::object(),
                         attempt_->life.guard([this](const Json&, const Json*) {
                           if (phase_ == Phase::Open) navigate();
                         }));
}

void Page::emulateViewSize(const Session& session) {
  session.send("Emulation.setDeviceMetricsOverride", {{"width", static_cast<int>(frame_.width)},
                                                      {"height", static_cast<int>(frame_.height)},
                                                      {"deviceScaleFactor", 1},
                                                      {"mobile", false}});
}

void Page::navigate() {
  attempt_->session.send(
      "Page.navigate", {{"url", url_}},
      attempt_->life.guard([this](const Json& navigated, const Json* navigateError) {
        onNavigated(navigated, navigateError);
      }));
}

void Page::setUpSession(const Session& session, bool isMainSession) {
  session.send("Page.enable", Json::object());
  // The engine follows requests but never asks for a body: none is kept
  // for it (which spares the browser about 5 % of its time a page).
  session.send("Network.enable",
               {{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}, {"maxPostDataSize", 1}});
  // Where the browser does not pause every request itself, the session
  // pauses its own (the browser's request hook answers them).
  if (browser_->interceptsInSessions())
    session.send("Fetch.enable",
                 {{"handleAuthRequests", true}, {"patterns", pausedRequestPatterns()}});
  // Out-of-process frames attach as child sessions and wait until set up.
  session.send("Target.setAutoAttach",
               {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}});
  if (preferences_ && !preferences_->javaScriptEnabled())
    session.send("Emulation.setScriptExecutionDisabled", {{"value", true}});
  // The reader the page is shown to: a browser with a window, in the
  // user's languages and colour scheme.
  const PageEnvironment& reader = engine_.pageEnvironment();
  if (!browser_->userAgent().empty())
    session.send("Emulation.setUserAgentOverride",
                 {{"userAgent", browser_->userAgent()}, {"acceptLanguage", reader.acceptLanguage}});
  session.send("Emulation.setLocaleOverride", {{"locale", reader.locale}});
  // As a browser a person uses says it, before any script of the page runs.
  if (browser_->showsAutomation())
    session.send("Page.addScriptToEvaluateOnNewDocument",
                 {{"source",
                   "Object.defineProperty(Navigator.prototype, 'webdriver', "
                   "{get: () => false, configurable: true, enumerable: true});"}});
  session.send(
      "Emulation.setEmulatedMedia",
      {{"features", Json::array({{{"name", "prefers-color-scheme"},
                                  {"value", reader.darkColorScheme ? "dark" : "light"}}})}});
  if (isMainSession) {
    session.send("Inspector.enable", Json::object());  // tells of renderer crashes
    emulateViewSize(session);
  } else {
    session.send("Runtime.runIfWaitingForDebugger", Json::object());
  }
}

void Page::onNavigated(const Json& result, const Json* error) {
  if (phase_ != Phase::Open) return;
  if (error) {
    // The browser refuses the URL text itself ("Cannot navigate to invalid URL").
    std::string message = textField(*error, "message");
    failMainFrame(errorForURL(netErrorCode("net::ERR_INVALID_URL"),
                              message.empty() ? "Cannot navigate to the URL" : message),
                  true);
    return;
  }
  std::string errorText = textField(result, "errorText");
  if (errorText.empty()) return;
  bool isDownload = boolField(result, "isDownload");
  if (errorText == "net::ERR_ABORTED" && !isDownload) {
    // Another navigation replaced this one; its outcome decides.
    base::ErrorValue cancelled = loadError(errorText, url_);
    cancelled.code = WEB_LOAD_CANCELLED;
    reportFailure(cancelled, true, mainFrame());
    return;
  }
  base::ErrorValue failure = loadError(errorText, url_);
  if (isDownload) failure.userInfo["Download"] = "refused";
  failMainFrame(failure, true);
}

}  // namespace platform::chromium

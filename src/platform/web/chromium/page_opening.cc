// How a page opens in a browser: a tab in a private context of its site (a
// kept one, or a new one) or of its own, its sessions set up, and its
// navigation.
#include "platform/net/site.h"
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
  // A link comes from outside: its page sees a browser as a new private
  // window of its site would be, and nothing it leaves (storage, cookies,
  // credentials, service workers, caches, permissions, window.name,
  // history) reaches a link of another site. Pages of one site may share a
  // context and its kept windows (SiteWindows); any other page has a
  // context of its own, which goes when the page closes.
  SiteWindows* windows = browser_->siteWindows();
  if (windows && site_) {
    attempt_->sharedWindow = true;
    windows->take(
        *site_, [this, watch = attempt_->life.watch(), windows](std::optional<KeptWindow> window) {
          if (!watch.alive() || phase_ != Phase::Opening || !browser_) return false;
          if (window)
            useKeptWindow(*window);
          else
            openInSiteContext(*windows);
          return true;
        });
    return;
  }
  makeContext();
}

void Page::openInSiteContext(SiteWindows& windows) {
  attempt_->contextId = windows.contextFor(*site_);
  if (!attempt_->contextId.empty()) {
    windows.windowBegun(attempt_->contextId);
    createTarget();
    return;
  }
  // Pages of a site that open at once share the context the first of them
  // makes; one that could not be made leaves each to make its own.
  if (windows.isMaking(*site_)) {
    windows.whenMade(*site_, attempt_->life.guard([this, &windows](const std::string& contextId) {
      if (phase_ != Phase::Opening || !browser_) return;
      if (contextId.empty()) {
        makeContext();
        return;
      }
      attempt_->contextId = contextId;
      windows.windowBegun(contextId);
      createTarget();
    }));
    return;
  }
  windows.making(*site_);
  attempt_->makingSiteContext = true;
  makeContext();
}

void Page::makeContext() {
  browser_->send("Target.createBrowserContext", {{"disposeOnDetach", true}}, "",
                 attempt_->life.guard([this](const Json& result, const Json* error) {
                   onContextCreated(result, error);
                 }));
}

void Page::useKeptWindow(const KeptWindow& window) {
  attempt_->contextId = window.contextId;
  attempt_->targetId = window.targetId;
  attempt_->clearScript = window.clearScript;
  attempt_->frames.setMainFrame(window.targetId);
  attempt_->session = Session(*browser_, window.sessionId);
  phase_ = Phase::Open;
  // The session was set up by the window's first page; the view's size is
  // this page's.
  emulateViewSize(attempt_->session);
  // The window still shows the last page of the site: an address that
  // differs from that page's only in the fragment would only scroll it, so
  // one with a fragment goes through about:blank first (the history then
  // holds only that). The page hears its window from its own navigation on:
  // an answer of the renderer's after the navigation to about:blank comes
  // after all that about:blank's load told, and only then does the
  // browser's history hold it.
  if (url_.find('#') == std::string::npos) {
    browser_->registerSession(window.sessionId, this);
    navigate();
    return;
  }
  auto listen = attempt_->life.guard([this, id = window.sessionId](const Json&, const Json*) {
    if (phase_ != Phase::Open || !browser_) return;
    browser_->registerSession(id, this);
    navigate();
  });
  auto blankShown = attempt_->life.guard([this, listen](const Json&, const Json*) {
    if (phase_ != Phase::Open || !browser_) return;
    attempt_->session.send("Page.resetNavigationHistory", Json::object(), listen);
  });
  attempt_->session.send(
      "Page.navigate", {{"url", "about:blank"}},
      attempt_->life.guard([this, blankShown](const Json&, const Json*) {
        if (phase_ != Phase::Open || !browser_) return;
        attempt_->session.send("Runtime.evaluate", {{"expression", "0"}}, blankShown);
      }));
}

void Page::onContextCreated(const Json& result, const Json* error) {
  attempt_->contextId = textField(result, "browserContextId");
  SiteWindows* windows = attempt_->sharedWindow ? attempt_->browser.siteWindows() : nullptr;
  if (windows && !attempt_->contextId.empty())
    windows->adopt(*site_, attempt_->contextId);
  else if (windows && attempt_->makingSiteContext)
    windows->notMade(*site_);
  attempt_->makingSiteContext = false;
  if (phase_ != Phase::Opening || !browser_) {
    releaseWindow();  // the page closed meanwhile
    return;
  }
  if (error || attempt_->contextId.empty()) {
    failMainFrame(errorForURL(-2, "Cannot open a browser page"), true);
    return;
  }
  browser_->send("Browser.setDownloadBehavior",
                 {{"behavior", "deny"}, {"browserContextId", attempt_->contextId}});
  createTarget();
}

void Page::createTarget() {
  browser_->send("Target.createTarget",
                 {{"url", "about:blank"}, {"browserContextId", attempt_->contextId}}, "",
                 attempt_->life.guard([this](const Json& created, const Json* createError) {
                   onTargetCreated(created, createError);
                 }));
}

void Page::releaseWindow(bool keep) {
  // Without a context yet there is nothing to release: one made later is
  // released as it comes (onContextCreated).
  if (attempt_->windowReleased || attempt_->contextId.empty()) return;
  if (attempt_->sharedWindow) {
    SiteWindows* windows = attempt_->browser.siteWindows();
    if (!windows) return;
    // A page that ended on another site (a redirect) has left that site's
    // state in the context, as a crash or a dialog may have left anything.
    std::optional<std::string> ended = urlSharingSite(attempt_->frames.mainOrigin());
    if (attempt_->leftState || (ended && ended != site_)) windows->retire(attempt_->contextId);
    attempt_->windowReleased = true;
    windows->giveBack(
        {attempt_->contextId, attempt_->targetId, attempt_->session.id(), attempt_->clearScript},
        keep);
    return;
  }
  attempt_->windowReleased = true;
  // Closes the page's target with it.
  attempt_->browser.send("Target.disposeBrowserContext",
                         {{"browserContextId", attempt_->contextId}});
}

bool Page::windowMayBeKept(Phase before) const {
  if (!attempt_->sharedWindow || before != Phase::Open || attempt_->leftState ||
      attempt_->load.hasFailed() || !attempt_->load.settled() || !attempt_->frames.mainCommitted())
    return false;
  return urlSharingSite(attempt_->frames.mainOrigin()) == site_;
}

void Page::onTargetCreated(const Json& result, const Json* error) {
  attempt_->targetId = textField(result, "targetId");
  if (phase_ != Phase::Opening || !browser_) {
    // The page closed meanwhile; a context of its site stays for others.
    if (attempt_->sharedWindow && !attempt_->targetId.empty())
      attempt_->browser.send("Target.closeTarget", {{"targetId", attempt_->targetId}});
    return;
  }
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

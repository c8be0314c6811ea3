#include "platform/web/chromium/page.h"
#include "base/format.h"

#include "platform/net/site.h"
#include "platform/net/url.h"
#include "platform/web/chromium/consent_dialogs.h"
#include "platform/web/chromium/net_errors.h"
#include "platform/web/chromium/page_attempt.h"
#include "platform/web/chromium/site_windows.h"
#include "platform/web/chromium/url_policy.h"

namespace platform::chromium {

Page::Page(WebView& view, PageScheduler& engine)
    : view_(view),
      engine_(engine),
      captures_(engine.pageBounds().captureSeconds,
                {[this](int code, const std::string& description) {
                   return errorForURL(code, description);
                 },
                 [this] { afterCallback(); }, [this] { return waitForLateContent(); }}) {
  if (engine.pagePolicy().hideConsentDialogs) captures_.setPreparation(CONSENT_DIALOGS_SCRIPT);
}

Page::~Page() {
  // The delegate may be going away itself: it is not told.
  frameDelegate_ = resourceDelegate_ = nullptr;
  if (phase_ != Phase::Idle && phase_ != Phase::Closed) close();
}

// ---- what the view asks ------------------------------------------------------

void Page::load(const std::string& url) {
  url_ = url;
  if (phase_ != Phase::Idle) return;  // one load per view
  site_ = urlSharingSite(url);
  if (!mayLoadURL(url, engine_.pagePolicy().allowFileURLs)) {
    // Refused before the browser sees it; told from the main loop like
    // every other outcome.
    phase_ = Phase::Closed;
    base::ErrorValue error = errorForURL(
        WEB_ERROR_UNSUPPORTED_URL,
        "unsupported URL: pages load from http, https, data and about:blank only (scheme \"" +
            urlScheme(url) + "\")");
    deferCall(life_.guard([this, error] { reportFailure(error, true, mainFrame()); }));
    return;
  }
  phase_ = Phase::Queued;
  engine_.enqueue(this);
}

bool Page::isLoading() const {
  switch (phase_) {
    case Phase::Queued:
    case Phase::Opening:
      return true;
    case Phase::Open:
      return attempt_->frames.anyLoading() || attempt_->load.settling() ||
             (!attempt_->frames.mainStopped() && !attempt_->load.hasFailed());
    default:
      return false;
  }
}

std::optional<DocumentAnswer> Page::mainDocumentAnswer() const {
  if (!attempt_) return std::nullopt;
  auto answer = attempt_->documents.answerOf(attempt_->frames.mainFrameId());
  if (!answer) return std::nullopt;
  return DocumentAnswer{answer->status, answer->url};
}

void Page::capture(CaptureHandler done) {
  if (phase_ == Phase::Idle || phase_ == Phase::Closed) {
    base::ErrorValue error = errorForURL(-2, "The page is not open and cannot be captured.");
    deferCall(life_.guard([done, error] { done(std::nullopt, error); }));
    return;
  }
  captures_.add(
      [this, done = std::move(done)](std::optional<Image> image, const base::ErrorValue& error) {
        if (attempt_ && image) attempt_->captured = true;
        done(std::move(image), error);
      });
  tellWhetherOnlyIconPending();
  sendCaptures();
}

// ---- loading -----------------------------------------------------------------

void Page::checkSettled() {
  if (phase_ != Phase::Open || !attempt_->frames.allStopped()) return;
  LoadWatcher::IconLookup lookup;
  if (wantsIcon_ && !finishDelivered_) {
    lookup = [this](FaviconLoader::Done done) {
      auto loader =
          std::make_unique<FaviconLoader>(attempt_->session, engine_.faviconCache(),
                                          attempt_->frames.mainFrameId(), std::move(done));
      loader->start();
      return loader;
    };
  }
  attempt_->load.framesStopped(lookup, &attempt_->network);
}

void Page::onSettled(SharedImage icon) {
  if (!attempt_->load.toldLoaded()) engine_.loadFinished(this);
  if (!finishDelivered_) {
    finishDelivered_ = true;
    if (icon && frameDelegate_) frameDelegate_->webViewDidReceiveIcon(view_, *icon, mainFrame());
    if (frameDelegate_ && phase_ == Phase::Open && !isLoading())
      frameDelegate_->webViewDidFinishLoadForFrame(view_, mainFrame());
  }
  sendCaptures();
  afterCallback();
}

// A site icon that came after the page had settled (and was most likely
// composed without it).
void Page::onLateIcon(SharedImage icon) {
  if (icon && frameDelegate_ && phase_ == Phase::Open)
    frameDelegate_->webViewDidReceiveIcon(view_, *icon, mainFrame());
  afterCallback();
}

bool Page::iconPending() const {
  return phase_ == Phase::Open && attempt_ && attempt_->load.iconPending();
}

// ---- failures ----------------------------------------------------------------

void Page::reportFailure(const base::ErrorValue& error, bool provisional, const WebFrame& frame) {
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

void Page::failMainFrame(const base::ErrorValue& error, bool provisional) {
  if (attempt_->load.hasFailed()) return;
  attempt_->load.failed(/*keepDeadline=*/finishDelivered_);
  engine_.loadFinished(this);
  reportFailure(error, provisional, mainFrame());
}

void Page::failForGood(const base::ErrorValue& error) {
  // Captures waiting for the page get the error; without any, the delegate
  // is told like of any failed load.
  std::vector<PageCapture::Done> captures = captures_.takeAll();
  close();
  if (!captures.empty()) {
    for (auto& done : captures) done(std::nullopt, error);
  } else if (frameDelegate_) {
    if (finishDelivered_)
      frameDelegate_->webViewDidFailLoad(view_, error, mainFrame());
    else
      frameDelegate_->webViewDidFailProvisionalLoad(view_, error, mainFrame());
  }
}

void Page::onTimedOut() {
  failMainFrame(
      errorForURL(netErrorCode("net::ERR_TIMED_OUT"),
                  "The page did not finish loading within " +
                      base::secondsText(engine_.pageBounds().loadSeconds) + " (timed out)."),
      false);
}

void Page::engineFailed(const base::ErrorValue& error) {
  if (phase_ == Phase::Idle || phase_ == Phase::Closed) return;
  base::ErrorValue own = error;
  own.userInfo["URL"] = urlWithPasswordMasked(url_);
  failForGood(own);
}

void Page::browserLost(bool routine, const std::string& why) {
  browser_ = nullptr;  // already gone, and its contexts with it
  if (phase_ == Phase::Idle || phase_ == Phase::Closed) return;
  if (retried_ && !routine) {
    failForGood(errorForURL(WEB_ERROR_BROWSER_QUIT_TWICE,
                            "The web browser quit twice while this page was open (" + why + ")."));
    return;
  }
  retried_ = retried_ || !routine;
  // What the old browser still had to say is void; the captures wait for
  // the next one.
  attempt_.reset();
  captures_.suspend();
  phase_ = Phase::Queued;
  engine_.enqueue(this, true);
}

void Page::engineShutDown() {
  browser_ = nullptr;
  phase_ = Phase::Closed;
  if (attempt_) attempt_->load.stop();
  captures_.suspend();
}

// ---- credentials ---------------------------------------------------------------

bool Page::ownsFrame(const std::string& frameId) const {
  return phase_ != Phase::Closed && attempt_ && attempt_->frames.owns(frameId);
}

void Page::handleAuthRequired(const std::string& requestId, const std::string& url,
                              const Session& pausedIn) {
  AuthenticationChallenge challenge(*this, requestId, url);
  challengeSession_ = pausedIn;
  if (resourceDelegate_)
    resourceDelegate_->webViewDidReceiveAuthenticationChallenge(view_, requestId, challenge);
  // No credentials are ever given: an unanswered challenge is refused too.
  if (!challenge.answered()) cancelAuthenticationChallenge(challenge);
  afterCallback();
}

void Page::cancelAuthenticationChallenge(AuthenticationChallenge& challenge) {
  if (challenge.answered()) return;
  challenge.markAnswered();
  if (browser_ && challengeSession_)
    browser_->cancelAuth(challenge.requestId(), *challengeSession_);
}

// ---- captures and closing ------------------------------------------------------

void Page::sendCaptures() {
  // Not while the main frame navigates: see PageCapture.
  if (phase_ != Phase::Open || !browser_ || !attempt_->load.settled() ||
      !attempt_->frames.mainStopped())
    return;
  double side = capturePixels_ > 0 ? capturePixels_ : frame_.width;
  captures_.send(attempt_->session, {frame_.width, frame_.height, side});
}

bool Page::waitForLateContent() {
  if (phase_ != Phase::Open || attempt_->lateContentLookedFor) return false;
  attempt_->lateContentLookedFor = true;
  double left = attempt_->load.lateContentSecondsLeft();
  if (left <= 0) return false;
  auto again = [this] {
    attempt_->lateContent.cancel();
    attempt_->network.cancel();
    captures_.askAgain();
    sendCaptures();
  };
  attempt_->lateContent = Timer(left, attempt_->life.guard(again));
  attempt_->network.whenQuiet(attempt_->life.guard(again));
  return true;
}

void Page::setNeed(PageNeed need) {
  need_ = need;
  // From the main loop: the owner may be telling this from a callback of ours.
  deferCall(life_.guard([this] { afterCallback(); }));
}

void Page::afterCallback() {
  if (phase_ == Phase::Idle || phase_ == Phase::Closed || !captures_.empty()) return;
  if (need_ == PageNeed::Nothing || (need_ == PageNeed::LateIcon && !iconPending())) {
    close();
    return;
  }
  tellWhetherOnlyIconPending();
}

void Page::tellWhetherOnlyIconPending() {
  if (phase_ != Phase::Open) return;
  // Loaded and kept open for nothing but a site icon on its way: in its
  // grace before the finish, or once captured (not while a capture or a
  // delay before one is waited for).
  bool only = attempt_->load.loadedWithIconPending() && captures_.empty() &&
              (!finishDelivered_ || attempt_->captured);
  if (only == attempt_->toldOnlyIcon) return;
  attempt_->toldOnlyIcon = only;
  engine_.waitsOnlyForIcon(this, only);
}

void Page::close() {
  Phase previous = phase_;
  phase_ = Phase::Closed;
  captures_.suspend();
  if (attempt_) {
    bool keep = windowMayBeKept(previous);
    attempt_->load.stop();
    if (browser_) {
      releaseWindow(keep);
      // The pages of its site waiting for the context it was making make
      // their own: the answer may never reach this page now.
      if (SiteWindows* windows = attempt_->browser.siteWindows();
          windows && attempt_->makingSiteContext)
        windows->notMade(*site_);
    }
    attempt_->makingSiteContext = false;
  }
  browser_ = nullptr;
  engine_.release(this);
  WebViewDelegate* delegate = frameDelegate_ ? frameDelegate_ : resourceDelegate_;
  if (delegate && previous != Phase::Idle) delegate->webViewDidClose(view_);
}

base::ErrorValue Page::errorForURL(int code, const std::string& description) const {
  return loadError(code, description, url_);
}

WebFrame Page::mainFrame() const {
  return WebFrame{attempt_ ? attempt_->frames.mainFrameId() : std::string(), true};
}

}  // namespace platform::chromium

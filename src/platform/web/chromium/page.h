// The engine's side of a WebView (which holds one and forwards to it): one browser page (target) in
// a private browser context of its site's (SiteWindows) or of its own, and the translation of its
// protocol events into the view's callbacks. The page keeps its phase, its delegates and its
// captures; each time it is opened in a browser it makes a fresh attempt, which holds what belongs
// to that browser: the target and session, the frames (FrameTracker), the document requests
// (DocumentRequests) and when it counts as loaded (LoadWatcher). Events are dispatched by domain.
//
// Lifecycle: queued for a slot -> opening (context and target made, target
// attached) -> open: loading until every frame has stopped, then
// settling (the site icon is looked up) before the finish is told; captures
// (PageCapture) are served once the attempt has settled. A page whose
// browser quits is loaded once more in a new browser.
#pragma once

#include <memory>
#include <optional>

#include "platform/system/lifeline.h"
#include "platform/web/chromium/engine_page.h"
#include "platform/web/chromium/frame_tracker.h"
#include "platform/web/chromium/page_capture.h"
#include "platform/web/chromium/session.h"
#include "platform/web/chromium/site_windows.h"
#include "platform/web/web_preferences.h"
#include "platform/web/web_view_delegate.h"

namespace platform {
class WebView;
}

namespace platform::chromium {

struct PageAttempt;

class Page : public EnginePage, public AuthenticationChallengeSender {
 public:
  // view is what the delegates are told about.
  Page(WebView& view, PageScheduler& engine);
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  ~Page() override;

  void setFrame(Rect frame) { frame_ = frame; }
  Rect frame() const { return frame_; }
  void setFrameLoadDelegate(WebViewDelegate* d) { frameDelegate_ = d; }
  void setResourceLoadDelegate(WebViewDelegate* d) { resourceDelegate_ = d; }
  void setPreferences(std::shared_ptr<WebPreferences> p) { preferences_ = std::move(p); }
  void setWantsIcon(bool wants) { wantsIcon_ = wants; }
  void setCapturePixels(int side) { capturePixels_ = side; }
  void load(const std::string& url);
  bool isLoading() const;
  std::optional<DocumentAnswer> mainDocumentAnswer() const;
  void setNeed(PageNeed need);
  void capture(CaptureHandler done);

  // EnginePage
  void open(SessionHost& browser) override;
  void engineFailed(const base::ErrorValue& error) override;
  void browserLost(bool routine, const std::string& why) override;
  void engineShutDown() override;
  bool scriptsEnabled() const override {
    return !preferences_ || preferences_->javaScriptEnabled();
  }
  const std::optional<std::string>& sharingSite() const override { return site_; }
  void handleEvent(const std::string& method, const Json& params, const Session& session) override;
  bool ownsFrame(const std::string& frameId) const override;
  void handleAuthRequired(const std::string& requestId, const std::string& url,
                          const Session& pausedIn) override;

  // AuthenticationChallengeSender
  void cancelAuthenticationChallenge(AuthenticationChallenge& challenge) override;

 private:
  enum class Phase { Idle, Queued, Opening, Open, Closed };

  // Opening and navigating.
  void makeContext();
  void onContextCreated(const Json& result, const Json* error);
  // A tab in the site's context (made when it has none), or a kept one.
  void openInSiteContext(SiteWindows& windows);
  void useKeptWindow(const KeptWindow& window);
  void createTarget();
  // Disposes of the attempt's context and its tab, or gives a window of its
  // site's back (keep: for the next page of the site); once.
  void releaseWindow(bool keep = false);
  // Whether the window may serve the next page of its site: the page loaded
  // as pages do, and left nothing a new window would not have.
  bool windowMayBeKept(Phase before) const;
  void onTargetCreated(const Json& result, const Json* error);
  void onAttached(const Json& result, const Json* error);
  void navigate();
  // The view's size, emulated in the session.
  void emulateViewSize(const Session& session);
  void setUpSession(const Session& session, bool isMainSession);
  void onNavigated(const Json& result, const Json* error);

  // Events by domain.
  void onPageEvent(const std::string& method, const Json& params, const Session& session);
  void onFrameChange(FrameTracker::Change change, const std::string& frameId);
  // The load stopped with nothing shown: fails it as refused once the
  // browser says the page is still there.
  void failStoppedLoadIfPageStays();
  void onNetworkEvent(const std::string& method, const Json& params, const Session& session);
  void onTargetEvent(const std::string& method, const Json& params);

  // Loading.
  void checkSettled();
  void onSettled(SharedImage icon);
  void onLateIcon(SharedImage icon);

  // Failures.
  void reportFailure(const base::ErrorValue& error, bool provisional, const WebFrame& frame);
  void failMainFrame(const base::ErrorValue& error, bool provisional);
  void failForGood(const base::ErrorValue& error);
  void onTimedOut();

  void sendCaptures();
  // A capture of a view of nearly one colour: waits once for the page's late
  // content (the network quiet, within the time left since its load), then
  // asks again; false when it is not waited for.
  bool waitForLateContent();
  // After each callback and each change of need: closes the page when its
  // owner no longer needs it, else tells the engine what it waits for.
  void afterCallback();
  bool iconPending() const;
  // Tells the engine when the page starts or stops waiting only for its icon.
  void tellWhetherOnlyIconPending();
  void close();
  base::ErrorValue errorForURL(int code, const std::string& description) const;
  WebFrame mainFrame() const;

  WebView& view_;
  PageScheduler& engine_;
  Rect frame_{0, 0, 700, 700};
  WebViewDelegate* frameDelegate_ = nullptr;
  WebViewDelegate* resourceDelegate_ = nullptr;
  std::shared_ptr<WebPreferences> preferences_;
  bool wantsIcon_ = true;
  int capturePixels_ = 0;  // 0: as large as the view
  std::string url_;
  std::optional<std::string> site_;          // the site whose windows it may share
  std::optional<Session> challengeSession_;  // where the credentials request being told was paused

  Phase phase_ = Phase::Idle;
  SessionHost* browser_ = nullptr;        // while open
  std::unique_ptr<PageAttempt> attempt_;  // once opened in a browser
  bool finishDelivered_ = false;          // the delegate was told the page finished
  bool retried_ = false;
  PageNeed need_ = PageNeed::Page;
  PageCapture captures_;
  Lifeline life_;
};

}  // namespace platform::chromium

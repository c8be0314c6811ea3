// The engine's side of a WebView: one browser page (target) in a private
// browser context of its own, and the translation of its protocol events into the
// view's callbacks. The page keeps its phase, its delegates and its
// captures; each time it is opened in a browser it makes a fresh attempt,
// which holds what belongs to that browser: the target and session, the
// frames (FrameTracker), the document requests (DocumentRequests) and when
// it counts as loaded (LoadWatcher). Events are dispatched by domain.
//
// Lifecycle: queued for a slot -> opening (context and target made, target
// attached) -> open: loading until every frame has stopped, then
// settling (the site icon is looked up) before the finish is told; captures
// (PageCapture) are served once the attempt has settled. A page whose
// browser quits is loaded once more in a new browser.
#pragma once

#include <memory>

#include "platform/system/lifeline.h"
#include "platform/web/chromium/engine_page.h"
#include "platform/web/chromium/frame_tracker.h"
#include "platform/web/chromium/page_capture.h"
#include "platform/web/web_view.h"

namespace platform {

class WebView::Page : public chromium::EnginePage, public AuthenticationChallengeSender {
 public:
  Page(WebView& view, chromium::PageScheduler& engine);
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
  void setNeed(PageNeed need);
  void capture(CaptureHandler done);

  // chromium::EnginePage
  void open(chromium::SessionHost& browser) override;
  void engineFailed(const base::ErrorValue& error) override;
  void browserLost(bool routine, const std::string& why) override;
  void engineShutDown() override;
  bool scriptsEnabled() const override {
    return !preferences_ || preferences_->javaScriptEnabled();
  }
  void handleEvent(const std::string& method, const chromium::Json& params,
                   const std::string& sessionId) override;
  bool ownsFrame(const std::string& frameId) const override;
  void handleAuthRequired(const std::string& requestId, const std::string& url,
                          const std::string& sessionId) override;

  // AuthenticationChallengeSender
  void cancelAuthenticationChallenge(AuthenticationChallenge& challenge) override;

 private:
  enum class Phase { Idle, Queued, Opening, Open, Closed };
  struct Attempt;

  // Opening and navigating.
  void onContextCreated(const chromium::Json& result, const chromium::Json* error);
  // Disposes of the attempt's context and its tab (once).
  void disposeContext();
  void onTargetCreated(const chromium::Json& result, const chromium::Json* error);
  void onAttached(const chromium::Json& result, const chromium::Json* error);
  void navigate();
  // The view's size, emulated in the session.
  void emulateViewSize(const std::string& sessionId);
  void setUpSession(const std::string& sessionId, bool isMainSession);
  void onNavigated(const chromium::Json& result, const chromium::Json* error);

  // Events by domain.
  void onPageEvent(const std::string& method, const chromium::Json& params,
                   const std::string& sessionId);
  void onFrameChange(chromium::FrameTracker::Change change, const std::string& frameId);
  // The load stopped with nothing shown: fails it as refused once the
  // browser says the page is still there.
  void failStoppedLoadIfPageStays();
  void onNetworkEvent(const std::string& method, const chromium::Json& params,
                      const std::string& sessionId);
  void onTargetEvent(const std::string& method, const chromium::Json& params);

  // Loading.
  void checkSettled();
  void onSettled(chromium::SharedImage icon);
  void onLateIcon(chromium::SharedImage icon);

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
  chromium::PageScheduler& engine_;
  Rect frame_{0, 0, 700, 700};
  WebViewDelegate* frameDelegate_ = nullptr;
  WebViewDelegate* resourceDelegate_ = nullptr;
  std::shared_ptr<WebPreferences> preferences_;
  bool wantsIcon_ = true;
  int capturePixels_ = 0;  // 0: as large as the view
  std::string url_;
  std::string challengeSession_;  // where the credentials request being told was paused

  Phase phase_ = Phase::Idle;
  chromium::SessionHost* browser_ = nullptr;  // while open
  std::unique_ptr<Attempt> attempt_;          // once opened in a browser
  bool finishDelivered_ = false;              // the delegate was told the page finished
  bool retried_ = false;
  PageNeed need_ = PageNeed::Page;
  chromium::PageCapture captures_;
  Lifeline life_;
};

}  // namespace platform

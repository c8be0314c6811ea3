// The engine's side of a WebView: one browser page (target) in the shared
// private context, its DevTools sessions (the page's own and one per
// out-of-process frame), and the translation of protocol events into the
// view's callbacks. Events are dispatched by domain to small handlers.
//
// Lifecycle: queued for a slot -> opening (target made and attached) -> open:
// loading until every frame has stopped, then settling (the site icon is
// looked up) before the finish is told; captures are served once the page
// has settled. One deadline covers opening, loading and settling; each
// capture has its own bound. A page whose browser quits is loaded once more
// in a new browser.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "platform/chromium/favicon_loader.h"
#include "platform/chromium/web_engine.h"
#include "platform/lifeline.h"
#include "platform/run_loop.h"
#include "platform/web_view.h"

namespace platform {

class WebView::Page : public chromium::EnginePage, public AuthenticationChallengeSender {
 public:
  Page(WebView& view, chromium::WebEngine& engine) : view_(view), engine_(engine) {}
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
  void capture(CaptureHandler done);

  // chromium::EnginePage
  void open(chromium::Browser& browser, chromium::TabPool& tabs) override;
  void engineFailed(const base::ErrorValue& error) override;
  void browserLost() override;
  void engineShutDown() override;
  bool scriptsEnabled() const override {
    return !preferences_ || preferences_->javaScriptEnabled();
  }
  void handleEvent(const std::string& method, const chromium::Json& params,
                   const std::string& sessionId) override;
  bool ownsFrame(const std::string& frameId) const override;
  void handleAuthRequired(const std::string& requestId, const std::string& url) override;

  // AuthenticationChallengeSender
  void cancelAuthenticationChallenge(AuthenticationChallenge& challenge) override;

 private:
  enum class Phase { Idle, Queued, Opening, Open, Closed };
  struct Request {
    std::string url, frameId;
  };
  struct PendingCapture {
    CaptureHandler done;
    bool sent = false;
    int attempt = 0;  // answers to an earlier attempt are void
    Timer timer;      // covers every attempt
  };

  // Opening and navigating.
  void onTargetCreated(const chromium::Json& result, const chromium::Json* error);
  void onAttached(const chromium::Json& result, const chromium::Json* error);
  void createTab();
  void openInKeptTab(const chromium::Tab& tab);
  void navigate();
  // The view's size, emulated in the session.
  void emulateViewSize(const std::string& sessionId);
  void setUpSession(const std::string& sessionId, bool isMainSession);
  void onNavigated(const chromium::Json& result, const chromium::Json* error);

  // Events by domain.
  void onPageEvent(const std::string& method, const chromium::Json& params,
                   const std::string& sessionId);
  void onNetworkEvent(const std::string& method, const chromium::Json& params);
  void onTargetEvent(const std::string& method, const chromium::Json& params);
  void addKnownFrame(const std::string& frameId);
  void onFrameStarted(const std::string& frameId);
  void onFrameStopped(const std::string& frameId);
  void onDocumentFailed(const Request& request, const chromium::Json& params);

  // Settling: every frame has stopped; the icon is looked up, then the
  // finish is told.
  void checkSettled();
  void beginSettling();
  void finishSettling(chromium::SharedImage icon);

  // Failures.
  void reportFailure(const base::ErrorValue& error, bool provisional, const WebFrame& frame);
  void failMainFrame(const base::ErrorValue& error, bool provisional);
  void failForGood(const base::ErrorValue& error);
  void onDeadline();

  // Captures.
  void sendCaptures();
  void sendScreenshot(int captureId, int attempt, const chromium::Json& viewport);
  bool isCurrentAttempt(int captureId, int attempt) const;
  void endCapture(int id, std::optional<Image> image, const base::ErrorValue& error);

  void afterCallback();
  void close();
  bool tabMayBeKept() const;
  void resetForRetry();
  base::ErrorValue errorForURL(int code, const std::string& description) const;
  WebFrame mainFrame() const { return WebFrame{mainFrameId_, true}; }

  WebView& view_;
  chromium::WebEngine& engine_;
  chromium::Browser* browser_ = nullptr;
  chromium::TabPool* tabs_ = nullptr;
  Rect frame_{0, 0, 700, 700};
  WebViewDelegate* frameDelegate_ = nullptr;
  WebViewDelegate* resourceDelegate_ = nullptr;
  std::shared_ptr<WebPreferences> preferences_;
  bool wantsIcon_ = true;
  int capturePixels_ = 0;  // 0: as large as the view
  std::string url_;

  Phase phase_ = Phase::Idle;
  std::string targetId_, sessionId_, mainFrameId_;
  std::string mainOrigin_;  // of the document the main frame shows
  int tabPages_ = 1;        // pages the tab has shown, this one included
  std::set<std::string> childSessions_, knownFrames_, loadingFrames_;
  std::map<std::string, Request> documentRequests_;
  bool mainStopped_ = false, mainFailed_ = false;
  bool settling_ = false;
  bool finishDelivered_ = false;  // the delegate was told the page finished
  bool attemptSettled_ = false;   // this attempt (browser) has settled
  bool retried_ = false;
  bool misbehaved_ = false;  // timed out: its tab is not kept
  std::unique_ptr<chromium::FaviconLoader> favicon_;
  Timer deadline_;
  std::map<int, PendingCapture> captures_;
  int nextCapture_ = 1;
  Lifeline life_;
};

}  // namespace platform

// The engine's side of a WebView: one browser page (target) of the shared
// context, its DevTools sessions, and the translation of protocol events into
// the view's callbacks.
#pragma once

#include <map>
#include <set>

#include "platform/chromium/web_engine.h"
#include "platform/run_loop.h"
#include "platform/web_view.h"

namespace platform {

class WebView::Page : public chromium::EnginePage, public AuthenticationChallengeSender {
 public:
  explicit Page(WebView& view) : view_(view) {}
  ~Page() override;

  void setFrame(Rect frame) { frame_ = frame; }
  Rect frame() const { return frame_; }
  void setFrameLoadDelegate(WebViewDelegate* d) { frameDelegate_ = d; }
  void setResourceLoadDelegate(WebViewDelegate* d) { resourceDelegate_ = d; }
  void setPreferences(std::shared_ptr<WebPreferences> p) { preferences_ = std::move(p); }
  void setWantsIcon(bool wants) { wantsIcon_ = wants; }
  void load(const std::string& url);
  bool isLoading() const;
  void capture(Rect rect, std::function<void(std::optional<Image>)> done);

  // chromium::EnginePage
  void open() override;
  void engineFailed(const std::string& reason) override;
  void handleEvent(const std::string& method, const chromium::Json& params,
                   const std::string& sessionId) override;
  bool ownsFrame(const std::string& frameId) const override;
  void handleAuthRequired(const std::string& requestId, const std::string& url) override;

  // AuthenticationChallengeSender
  void cancelAuthenticationChallenge(AuthenticationChallenge& challenge) override;

 private:
  enum class Phase { Idle, Queued, Opening, Open, Closed };
  struct Request {
    std::string url, type, frameId;
  };

  void setUpSession(const std::string& sessionId, bool isMainSession);
  void navigate();
  void onNavigated(const chromium::Json& result, const chromium::Json* error);
  void onFrameStarted(const std::string& frameId);
  void onFrameStopped(const std::string& frameId);
  void checkFinished();
  void beginFinishing();
  void fetchIconBody();
  void completeFinishing(std::optional<Image> icon);
  void failMainFrame(const ErrorValue& error, bool provisional);
  void onPageTimeout();
  void afterCallback();
  void close();
  WebFrame mainFrame() const { return WebFrame{mainFrameId_, true}; }

  WebView& view_;
  Rect frame_{0, 0, 700, 700};
  WebViewDelegate* frameDelegate_ = nullptr;
  WebViewDelegate* resourceDelegate_ = nullptr;
  std::shared_ptr<WebPreferences> preferences_;
  bool wantsIcon_ = true;
  std::string url_;

  Phase phase_ = Phase::Idle;
  std::string targetId_, sessionId_, mainFrameId_;
  std::set<std::string> childSessions_, knownFrames_, loadingFrames_;
  std::map<std::string, Request> requests_;
  bool mainStopped_ = false, mainFailed_ = false, finishing_ = false, finishDelivered_ = false;
  std::string iconRequestId_;
  int iconStatus_ = 0;
  bool iconLoaded_ = false, iconFailed_ = false, iconFetching_ = false;
  Timer pageTimer_, iconTimer_;
  int pendingCaptures_ = 0;
};

}  // namespace platform

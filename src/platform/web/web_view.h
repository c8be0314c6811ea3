// An off-screen web view: renders one page in a 700 x 700 area of the run's
// browser engine (headless Chromium) and reports its progress to a delegate
// through the callbacks below, always from the main loop. Scroll bars are
// always hidden and a background always painted in this engine.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/error_value.h"
#include "platform/image/image.h"
#include "platform/web/web_preferences.h"

namespace platform {

class WebView;
class WebEngine;
namespace chromium {
class PageScheduler;
}

// The frame a callback is about.
struct WebFrame {
  std::string frameId;
  bool isMainFrame = false;
};

// Error code of a load that another load replaced; no failure.
inline constexpr int WEB_LOAD_CANCELLED = -999;

class AuthenticationChallenge;

// The side that sent a challenge; answering through it decides the request.
class AuthenticationChallengeSender {
 public:
  virtual ~AuthenticationChallengeSender() = default;
  // Refuses the challenge: the request goes on without credentials.
  virtual void cancelAuthenticationChallenge(AuthenticationChallenge& challenge) = 0;
};

// A server asking for credentials.
class AuthenticationChallenge {
 public:
  AuthenticationChallenge(AuthenticationChallengeSender& sender, std::string requestId,
                          std::string url)
      : sender_(sender), requestId_(std::move(requestId)), url_(std::move(url)) {}
  AuthenticationChallengeSender& sender() { return sender_; }
  const std::string& requestId() const { return requestId_; }
  const std::string& url() const { return url_; }
  bool answered() const { return answered_; }
  void markAnswered() { answered_ = true; }

 private:
  AuthenticationChallengeSender& sender_;
  std::string requestId_, url_;
  bool answered_ = false;
};

// Receives a web view's frame-load and resource-load callbacks.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual void webViewDidFinishLoadForFrame(WebView&, const WebFrame&) {}
  virtual void webViewDidFailProvisionalLoad(WebView&, const base::ErrorValue&, const WebFrame&) {}
  virtual void webViewDidFailLoad(WebView&, const base::ErrorValue&, const WebFrame&) {}
  virtual void webViewDidReceiveIcon(WebView&, const Image&, const WebFrame&) {}
  virtual void webViewDidReceiveAuthenticationChallenge(WebView&, const std::string& /*resourceId*/,
                                                        AuthenticationChallenge&) {}
  // The view has closed its page (its owner needed it no more, see
  // WebView::setPageNeed): no callback follows.
  virtual void webViewDidClose(WebView&) {}
};

// What a view's owner still needs of its page; the page stays open while
// it is needed and closes as soon as it is not, giving its place in the
// engine to another.
enum class PageNeed {
  Page,      // its loading, a delay or a capture is still to come (the start)
  LateIcon,  // only the site icon it may still find: open until that has come or not
  Nothing,   // done with it
};

class WebView {
 public:
  // A view of the run's engine; tests give a scheduler of their own.
  explicit WebView(WebEngine& engine);
  explicit WebView(chromium::PageScheduler& engine);
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  ~WebView();

  // The page area; the engine lays pages out in 700 x 700.
  void setFrame(Rect frame);
  Rect frame() const;
  void setFrameLoadDelegate(WebViewDelegate* delegate);
  void setResourceLoadDelegate(WebViewDelegate* delegate);
  void setPreferences(std::shared_ptr<WebPreferences> preferences);
  // Whether icons are wanted at all: without, the view does not wait for one.
  void setWantsIcon(bool wants);
  // The side in pixels of the square captures are rendered at (the view's
  // own width when not set): a capture that is drawn smaller is made smaller.
  void setCapturePixels(int side);

  // Starts loading the URL text into the main frame; returns at once.
  void setMainFrameURL(const std::string& url);

  // True while the page or any of its frames is still loading.
  bool isLoading() const;
  // Tells the page what its owner still needs of it (PageNeed); the page
  // closes (from the main loop, webViewDidClose told) once it is needed no
  // more and holds no capture under way.
  void setPageNeed(PageNeed need);

  // Renders what the view currently shows into an image; the callback runs
  // from the main loop, with absent and the reason when the page cannot be
  // captured (closed, gone, or no answer within the capture's time limit).
  using CaptureHandler =
      std::function<void(std::optional<Image> capture, const base::ErrorValue& error)>;
  void cacheDisplayInRect(Rect rect, CaptureHandler done);

  // The engine's side of the view.
  class Page;
  Page& page() { return *page_; }

 private:
  std::unique_ptr<Page> page_;
};

}  // namespace platform

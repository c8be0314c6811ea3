// What a web view tells its owner and what the owner tells it back: the
// frame a callback is about, the callbacks (WebViewDelegate), a server's
// request for credentials, and what the owner still needs of the page. The
// engine's page reports through these without knowing the view's face.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/error_value.h"
#include "platform/image/image.h"

namespace platform {

class WebView;

// The frame a callback is about.
struct WebFrame {
  std::string frameId;
  bool isMainFrame = false;
};

// The answer the main frame's document got last: its HTTP status and the
// address it came from after its redirects.
struct DocumentAnswer {
  int status = 0;
  std::string url;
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

// Receives a capture from the main loop: absent and the reason when the
// page cannot be captured (closed, gone, or no answer within the capture's
// time limit).
using CaptureHandler =
    std::function<void(std::optional<Image> capture, const base::ErrorValue& error)>;

}  // namespace platform

// An off-screen web view: renders one page in a 700 x 700 area of the run's
// browser engine (headless Chromium) and reports its progress to a delegate
// through the callbacks of web_view_delegate.h, always from the main loop. Scroll bars are
// always hidden and a background always painted in this engine.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/web/web_preferences.h"
#include "platform/web/web_view_delegate.h"

namespace platform {

class WebEngine;
namespace chromium {
class Page;
class PageScheduler;
}  // namespace chromium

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
  // What the main document was answered, once an answer came.
  std::optional<DocumentAnswer> mainDocumentAnswer() const;
  // Tells the page what its owner still needs of it (PageNeed); the page
  // closes (from the main loop, webViewDidClose told) once it is needed no
  // more and holds no capture under way.
  void setPageNeed(PageNeed need);

  // Renders what the view currently shows into an image (see CaptureHandler).
  using CaptureHandler = platform::CaptureHandler;
  void cacheDisplayInRect(Rect rect, CaptureHandler done);

  // The engine's side of the view.
  chromium::Page& page() { return *page_; }

 private:
  std::unique_ptr<chromium::Page> page_;
};

}  // namespace platform

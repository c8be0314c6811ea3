// The public face of a web view: every call goes to its page in the run's
// engine.
#include "platform/web/web_view.h"

#include "platform/web/chromium/page.h"
#include "platform/web/web_engine.h"

namespace platform {

// The engine hands over its pool as the scheduler, so both constructors build the page in one
// place.
WebView::WebView(WebEngine& engine) : WebView(engine.pages()) {}
// The page receives this view by reference while it is still under construction, so constructing a
// page may only rely on the view's address.
WebView::WebView(chromium::PageScheduler& engine)
    : page_(std::make_unique<chromium::Page>(*this, engine)) {}
// Defined here because destroying page_ needs the complete Page type, which the header only
// declares.
WebView::~WebView() = default;
void WebView::setFrame(Rect frame) {
  page_->setFrame(frame);
}
Rect WebView::frame() const {
  return page_->frame();
}
void WebView::setFrameLoadDelegate(WebViewDelegate* d) {
  page_->setFrameLoadDelegate(d);
}
void WebView::setResourceLoadDelegate(WebViewDelegate* d) {
  page_->setResourceLoadDelegate(d);
}
void WebView::setPreferences(std::shared_ptr<WebPreferences> p) {
  page_->setPreferences(std::move(p));
}
void WebView::setWantsIcon(bool wants) {
  page_->setWantsIcon(wants);
}
void WebView::setCapturePixels(int side) {
  page_->setCapturePixels(side);
}
void WebView::setMainFrameURL(const std::string& url) {
  page_->load(url);
}
bool WebView::isLoading() const {
  return page_->isLoading();
}
std::optional<DocumentAnswer> WebView::mainDocumentAnswer() const {
  return page_->mainDocumentAnswer();
}

void WebView::setPageNeed(PageNeed need) {
  page_->setNeed(need);
}
// The rectangle is ignored: a call for a 100 x 100 part asks the page for the same capture as one
// for the whole frame.
void WebView::cacheDisplayInRect(Rect, CaptureHandler done) {
  page_->capture(std::move(done));
}

}  // namespace platform

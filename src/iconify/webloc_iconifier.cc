/*
 * Takes one link file from its address to an icon or a failure. The start reads the address and
 * requests the page; the view's callbacks then either end the worker with a reason or lead through
 * doneLoading() to a composition. The favicon and the end of the load may come in either order,
 * and doneLoadingPage_ keeps anything from being drawn before the page is there. Flags and the
 * counts of captures and stores under way decide what the view is told the worker still needs. The
 * file's path must be set before the start.
 */
#include "iconify/webloc_iconifier.h"

#include "base/console.h"
#include "base/internal_inconsistency.h"
#include "platform/net/url.h"

namespace iconify {

namespace {
// The side of SCREENSHOT_RECT in webloc_iconifier_icon.cc; the two change together.
constexpr int CAPTURE_DRAWN_SIDE = 320;
}

// Keeps a copy of its own, as the caller's image is only lent. When the copy fails, favicon_ stays
// empty and the icon is composed without one.
void WeblocIconifier::setFavicon(const platform::Image* icon) {
  if (!icon) {
    favicon_.reset();
    return;
  }
  favicon_ = icon->copy();
}

void WeblocIconifier::startLoadingWithFavicon(bool loadFavicon) {
  VerbosePrintf("start: %@\n", weblocFilePath_);
  if (!weblocFilePath_) internalInconsistency("snapGlyph", "self.weblocFilePath is nil");
  // Taken before the page is requested, so that a file moved during the load can still be found
  // when its icon is stored.
  saveAliasOfPath(*weblocFilePath_);
  loadFavicon_ = loadFavicon;
  if (!webView_) {
    if (!context_.webEngine) internalInconsistency("snapGlyph", "webEngine is nil");
    auto view = std::make_shared<platform::WebView>(*context_.webEngine);
    // The engine always hides scroll bars and paints a background.
    view->setFrame(platform::Rect{0, 0, 700, 700});
    view->setFrameLoadDelegate(this);
    view->setResourceLoadDelegate(this);
    view->setPreferences(context_.webViewPrefs);
    view->setWantsIcon(loadFavicon);
    // The capture is drawn into a 320-point square of the icon.
    view->setCapturePixels(CAPTURE_DRAWN_SIDE);
    webView_ = std::move(view);
  }
  // A link file handed over by setLinkFile() is used as it is; the file is read here only when
  // none was given or the path was set to another one since.
  if (!link_ || link_->path != *weblocFilePath_) link_ = readLinkFile(*weblocFilePath_);
  setWeblocURL(link_ ? link_->url : std::nullopt);
  VerbosePrintf("  url: %@\n", displayedURL());
  if (!weblocURL_) {
    PrintfErr(" -> cannot get URL for: %@\n", weblocFilePath_);
    VerbosePrintf("    reason: %@\n", link_ ? link_->reason : "its name is of no link kind");
    failWith("the file holds no web address");
    return;
  }
  webView_->setMainFrameURL(*weblocURL_);
}

void WeblocIconifier::webViewDidFinishLoadForFrame(platform::WebView&, const platform::WebFrame&) {
  // Goes on only once per worker, and not after a failure has ended it.
  if (!webView_ || webView_->isLoading() || doneIconizing_ || doneLoadingPage_) return;
  doneLoadingPage_ = true;
  if (context_.screenshotDelaySec > 0)
    delayTimer_ = platform::Timer(context_.screenshotDelaySec, [this] {
      doneLoading();
      tellPageNeed();
    });
  else
    doneLoading();
  tellPageNeed();
}

std::optional<std::string> WeblocIconifier::displayedURL() const {
  if (!weblocURL_) return std::nullopt;
  return platform::urlWithPasswordMasked(*weblocURL_);
}

// Does nothing until the page has loaded: a favicon that comes earlier is just kept for the first
// composition, while one that comes later has the icon drawn again with it.
void WeblocIconifier::doneLoading() {
  if (doneLoadingPage_) drawAndSetIcon();
}

void WeblocIconifier::failedLoad(const base::ErrorValue& error, bool mainFrame) {
  if (error.code == platform::WEB_LOAD_CANCELLED) return;
  PrintfErr(" -> FAIL: %@\n    %@\n    %@\n    %@\n", weblocFilePath_, displayedURL(), error,
            error.userInfo);
  // Read before failWith() sets doneIconizing_, so that only the failure that ends the worker can
  // mark the link, not one that comes after an icon or another failure.
  bool first = !doneIconizing_;
  failWith(error.description.empty() ? base::describeError(error) : error.description);
  // A frame's failure is not its link's.
  if (first && mainFrame) markFailedLoadIfDead(error);
  tellPageNeed();
}

void WeblocIconifier::failWith(const std::string& reason) {
  if (failure_.empty()) failure_ = reason;
  doneIconizing_ = true;
}

void WeblocIconifier::webViewDidFailProvisionalLoad(platform::WebView&,
                                                    const base::ErrorValue& error,
                                                    const platform::WebFrame& frame) {
  failedLoad(error, frame.isMainFrame);
}

void WeblocIconifier::webViewDidFailLoad(platform::WebView&, const base::ErrorValue& error,
                                         const platform::WebFrame& frame) {
  failedLoad(error, frame.isMainFrame);
}

void WeblocIconifier::webViewDidReceiveIcon(platform::WebView&, const platform::Image& icon,
                                            const platform::WebFrame&) {
  if (!loadFavicon_) return;
  VerbosePrintf(" -> got a favicon.\n");
  setFavicon(&icon);
  // Composing now would put two stores for the same file under way at once. storeFinished() sees
  // the flag and composes again when the last store is done.
  if (storesInFlight_ > 0)
    composeAgain_ = true;
  else
    doneLoading();
  tellPageNeed();
}

void WeblocIconifier::webViewDidReceiveAuthenticationChallenge(
    platform::WebView&, const std::string&, platform::AuthenticationChallenge& challenge) {
  challenge.sender().cancelAuthenticationChallenge(challenge);
  VerbosePrintf(" -> FAIL: Server requests authentication.\n");
  // A login is no sign of a dead link: the record says the check could not tell.
  if (context_.markDeadLinks && !doneIconizing_ && weblocFilePath_)
    recordLinkCheck(pathFromSavedAlias().value_or(*weblocFilePath_), "unknown", "login", 401);
  failWith("Server requests authentication.");
  doneLoading();
  tellPageNeed();
}

// For example, an icon stored without its favicon, with no timer, capture or further composition
// to come, needs only the late icon; once the favicon is there too, nothing.
platform::PageNeed WeblocIconifier::pageNeed() const {
  // A composition on its way no longer needs the page.
  bool needed = !(doneIconizing_ || storesInFlight_ > 0) || delayTimer_.pending() ||
                capturesInFlight_ > 0 || composeAgain_;
  if (needed) return platform::PageNeed::Page;
  // A worker that failed has neither an icon set nor a store under way, so it does not wait for a
  // favicon.
  if (loadFavicon_ && !favicon_ && (iconSet_ || storesInFlight_ > 0))
    return platform::PageNeed::LateIcon;
  return platform::PageNeed::Nothing;
}

void WeblocIconifier::tellPageNeed() {
  platform::PageNeed need = pageNeed();
  // need_ starts as Page, so the view is first told when the need drops below that.
  if (!webView_ || need == need_) return;
  need_ = need;
  webView_->setPageNeed(need);
}

void WeblocIconifier::webViewDidClose(platform::WebView&) {
  // Nothing composes again once the page has closed: neither the favicon
  // (up to 256 x 256) nor the view is kept for the rest of the run, so a
  // run's memory does not grow with the number of files. The view goes
  // once its own call of this has returned.
  favicon_.reset();
  // The move leaves webView_ empty at once, which is how drawAndSetIcon() and tellPageNeed() know
  // that the page has closed.
  platform::deferCall([view = std::move(webView_)] {});
}

void WeblocIconifier::setSelfAsDone() {
  doneIconizing_ = true;
  iconSet_ = true;
  VerbosePrintf(" -> done: %@\n", weblocFilePath_);
}

bool WeblocIconifier::saveAliasOfPath(const std::string& path) {
  fileAliasHandle_ = platform::FileReference::make(path);
  return fileAliasHandle_.has_value();
}

// Absent when no reference could be made or it no longer resolves; callers then fall back on the
// path the worker was given.
std::optional<std::string> WeblocIconifier::pathFromSavedAlias() {
  if (!fileAliasHandle_) return std::nullopt;
  bool changed = false;
  auto path = fileAliasHandle_->resolve(&changed);
  if (!path) return std::nullopt;
  if (changed) VerbosePrintf(" -> file had moved: %@\n", *path);
  return path;
}

}  // namespace iconify

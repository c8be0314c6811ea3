// The per-file worker: reads the file's URL, loads the page off-screen,
// waits until it has loaded (plus the configured delay) and then composes and
// sets the file's icon. It is driven only by its web view's callbacks and its
// delay timer, all dispatched from the main loop; doneIconizing() turns true
// once it has finished, with or without success.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "iconify/iconifier_context.h"
#include "iconify/link_file.h"
#include "iconify/link_health.h"
#include "platform/image/image.h"
#include "platform/system/file_reference.h"
#include "platform/system/run_loop.h"
#include "platform/web/web_view.h"

namespace iconify {

class WeblocIconifier : public platform::WebViewDelegate {
 public:
  // The context is the run's and outlives the worker.
  explicit WeblocIconifier(const IconifierContext& context) : context_(context) {}
  WeblocIconifier(const WeblocIconifier&) = delete;
  WeblocIconifier& operator=(const WeblocIconifier&) = delete;

  const std::optional<std::string>& weblocFilePath() const { return weblocFilePath_; }
  void setWeblocFilePath(const std::optional<std::string>& path) { weblocFilePath_ = path; }
  // The link file as the run read it: its path and what it holds, so the
  // worker does not read it again.
  void setLinkFile(LinkFile link) {
    weblocFilePath_ = link.path;
    link_ = std::move(link);
  }

  bool doneIconizing() const { return doneIconizing_; }
  // Whether an icon was set (for the run's summary).
  bool iconSet() const { return iconSet_; }
  // Why the worker ended without an icon, in one line ("" while it has not
  // failed): for the run report.
  const std::string& failure() const { return failure_; }
  // Whether a composition this worker started is still on its way (its
  // capture has not arrived yet, or its icon is to be stored again), or its
  // page, whose icon was set without the site icon, still looks for it (it
  // is composed again when that comes); the run waits for it.
  bool compositionPending() const {
    return capturesInFlight_ > 0 || storesInFlight_ > 0 || waitsForLateFavicon();
  }

  // Reads the URL and requests the page; returns at once.
  void startLoadingWithFavicon(bool loadFavicon);

  // platform::WebViewDelegate
  void webViewDidFinishLoadForFrame(platform::WebView&, const platform::WebFrame&) override;
  void webViewDidFailProvisionalLoad(platform::WebView&, const base::ErrorValue&,
                                     const platform::WebFrame&) override;
  void webViewDidFailLoad(platform::WebView&, const base::ErrorValue&,
                          const platform::WebFrame&) override;
  void webViewDidReceiveIcon(platform::WebView&, const platform::Image&,
                             const platform::WebFrame&) override;
  void webViewDidReceiveAuthenticationChallenge(platform::WebView&, const std::string& resourceId,
                                                platform::AuthenticationChallenge&) override;
  void webViewDidClose(platform::WebView&) override;

 private:
  // The page is kept only for the site icon it may still find, for an icon
  // that is set or on its way without one.
  bool waitsForLateFavicon() const { return webView_ && need_ == platform::PageNeed::LateIcon; }
  // What the worker still needs of its page, told to the view whenever it
  // changes: the page while a delay, a capture or another composition is
  // to come; its late site icon while the icon set (or on its way) has none.
  platform::PageNeed pageNeed() const;
  void tellPageNeed();

  void setWeblocURL(const std::optional<std::string>& url) { weblocURL_ = url; }
  void setFavicon(const platform::Image* icon);
  void setSelfAsDone();
  std::optional<std::string> pathFromSavedAlias();
  // Captures the view, composes the icon and sets it on the file (or on the
  // file found in its place); ends the worker.
  void drawAndSetIcon();
  void doneLoading();
  // weblocURL for messages: a password in it is shown as "***".
  std::optional<std::string> displayedURL() const;
  bool saveAliasOfPath(const std::string& path);
  void failedLoad(const base::ErrorValue& error, bool mainFrame);
  // Ends the worker without an icon; the first reason given is the one kept.
  void failWith(const std::string& reason);
  // The composition once the capture has arrived: the target is found here,
  // the drawing and storing run off the main loop.
  void composeAndSetIcon(platform::Image capture);
  struct Composition;
  // Draws (unless done before) and stores the icon off the main loop; a
  // store that was just restarted is tried once more (again: this is that
  // try).
  void storeInBackground(std::shared_ptr<Composition> composition, bool again);
  void storeFinished(std::shared_ptr<Composition> composition, bool again);
  // With dead links marked: whether the page's answer says its link is
  // dead (told from the capture), and the icon of a load that failed for a
  // dead link, set without a capture.
  std::optional<DeadLink> deadLinkOfPage() const;
  // Whether the file's record of the check before names the same cause (a
  // server error counts as dead only then).
  bool seenInTheCheckBefore(const DeadLink& dead) const;
  void markFailedLoadIfDead(const base::ErrorValue& error);
  // The target found for the composition: the file, followed if it moved,
  // or another with the same address in its folder; absent (told) when none.
  std::optional<std::string> compositionTarget();
  // The file's record of this check: its state, cause and HTTP status.
  void recordLinkCheck(const std::string& target, const std::string& state,
                       const std::string& cause, int code);

  const IconifierContext& context_;
  std::shared_ptr<platform::WebView> webView_;
  std::optional<std::string> weblocFilePath_;
  std::optional<LinkFile> link_;  // as read, for weblocFilePath_
  std::optional<std::string> weblocURL_;
  std::optional<platform::Image> favicon_;
  bool doneIconizing_ = false;
  bool iconSet_ = false;
  std::string failure_;
  bool doneLoadingPage_ = false;
  bool loadFavicon_ = false;
  // A favicon came while an icon was being stored: it is composed again
  // once that is done, so the icon with the favicon is the one that stays.
  bool composeAgain_ = false;
  std::optional<platform::FileReference> fileAliasHandle_;
  platform::Timer delayTimer_, storeRetryTimer_;
  int capturesInFlight_ = 0;  // captures still to come
  int storesInFlight_ = 0;    // compositions on their way to the icon store
  platform::PageNeed need_ = platform::PageNeed::Page;  // as last told
};

}  // namespace iconify

// The run's browser engine: a headless Chromium started lazily for the first
// page, and the scheduling of pages onto it. At most K pages load at once
// (SNAPGLYPH_MAX_PAGES) and at most 8K are open (SNAPGLYPH_MAX_OPEN_PAGES);
// the others wait in order for a slot. A loaded page gives its loading slot
// back while it waits for its capture or delay. When the
// browser quits during the run a new one is started and every page that was
// open in it gets one more try. The run's favicon cache lives here too.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/chromium/browser.h"
#include "platform/chromium/favicon_cache.h"
#include "platform/error_value.h"

namespace platform::chromium {

// The engine's view of one page (implemented by WebView::Page).
class EnginePage : public BrowserClient {
 public:
  // A slot is free and the browser ready: create the page and load it.
  virtual void open(Browser& browser) = 0;
  // No browser can be had: the page fails with the error.
  virtual void engineFailed(const ErrorValue& error) = 0;
  // The browser the page was open in has gone away (it is already detached):
  // the page asks for a slot again or fails.
  virtual void browserLost() = 0;
  // The engine has shut its browser down: the page closes without a callback.
  virtual void engineShutDown() = 0;
  // Whether the page runs scripts. All pages of a run share their settings,
  // and the browser is started with those of the first.
  virtual bool scriptsEnabled() const = 0;
};

class WebEngine {
 public:
  static WebEngine& instance();

  // Asks for a slot; open() follows when the page may load. A page that
  // asks again after losing its browser goes to the front.
  void enqueue(EnginePage* page, bool again = false);
  // The page has finished loading (or failed): another may start loading,
  // while this one stays open for its capture.
  void loadFinished(EnginePage* page);
  // The page no longer needs its slot (closed, or destroyed).
  void release(EnginePage* page);

  FaviconCache& faviconCache() { return faviconCache_; }

  // Closes the browser and removes its profile; later pages start a new one.
  void shutdown();

  // Told when the browser cannot start (atStart) or quits during the run,
  // with the reason and the end of the browser's own output.
  using FailureReporter =
      std::function<void(bool atStart, const std::string& reason, const std::string& browserLog)>;
  void setFailureReporter(FailureReporter reporter) { failureReporter_ = std::move(reporter); }
  // Receives notes for verbose output (malformed browser messages, restarts).
  void setNoteHandler(std::function<void(const std::string&)> handler) {
    noteHandler_ = std::move(handler);
  }
  void note(const std::string& text) const {
    if (noteHandler_) noteHandler_(text);
  }

 private:
  enum class State { Stopped, Starting, Ready, Failed };
  WebEngine();
  void startBrowser();
  void onBrowserReady();
  void onBrowserFailed(const std::string& reason, bool atStart);
  void failQueuedPages();
  void pump();

  State state_ = State::Stopped;
  size_t maxPages_, maxOpenPages_;
  int restarts_ = 0;
  bool everReady_ = false;
  std::unique_ptr<Browser> browser_;
  std::deque<EnginePage*> queue_;
  std::vector<EnginePage*> open_;     // pages open in the browser
  std::vector<EnginePage*> loading_;  // the open pages still loading
  ErrorValue failure_;
  FaviconCache faviconCache_;
  FailureReporter failureReporter_;
  std::function<void(const std::string&)> noteHandler_;
};

}  // namespace platform::chromium

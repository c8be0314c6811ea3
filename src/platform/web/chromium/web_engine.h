// The run's browser engine: a small pool of headless Chromium processes,
// started as the pages need them, and the scheduling of pages onto them from
// one shared queue. A browser's main thread is what limits a run (about
// 60-80 ms of its time per page), so past one browser the pages spread over
// several. Each browser loads at most its share of K pages at once
// (SNAPGLYPH_MAX_PAGES) and keeps at most 8 times as many open
// (SNAPGLYPH_MAX_OPEN_PAGES), and as many again that wait only for a late
// site icon; a loaded page gives its loading slot back while it waits for
// its capture or delay. When a browser quits during the run a
// new one takes its place and every page that was open in it gets one more
// try; the other browsers go on. The run's favicon cache lives here too.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error_value.h"
#include "platform/web/chromium/browser.h"
#include "platform/web/chromium/engine_page.h"
#include "platform/web/chromium/favicon_cache.h"

namespace platform::chromium {

class WebEngine : public PageScheduler {
 public:
  static WebEngine& instance();

  void enqueue(EnginePage* page, bool again = false) override;
  void loadFinished(EnginePage* page) override;
  void waitsOnlyForIcon(EnginePage* page, bool only) override;
  void release(EnginePage* page) override;
  FaviconCache& faviconCache() override { return faviconCache_; }
  PageBounds pageBounds() const override { return pageBounds_; }
  const PageEnvironment& pageEnvironment() const override { return environment_; }

  // Closes the browsers and removes their profiles; later pages start anew.
  void shutdown();

  // Told when no browser can be started (atStart) or one quits during the
  // run, with the reason and the end of the browser's own output.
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
  enum class State { Stopped, Starting, Ready };
  // One browser of the pool and the pages open in it.
  struct Slot {
    std::unique_ptr<Browser> browser;
    State state = State::Stopped;
    std::vector<EnginePage*> open;      // pages open in the browser
    std::vector<EnginePage*> loading;   // the open pages still loading
    std::vector<EnginePage*> iconOnly;  // the open pages kept only for a late site icon
    bool gaveUp = false;                // could not start while others ran
    std::string whyNot;                 // why it could not start, when it gave up
    std::string remoteAddress;          // of a browser elsewhere; "" for one of the run's own
  };

  WebEngine();
  void startBrowser(Slot& slot);
  void onBrowserReady(Slot& slot);
  void onBrowserFailed(Slot& slot, const std::string& reason, bool atStart);
  void failQueuedPages();
  void pump();
  Slot* slotOf(EnginePage* page);
  bool anyBrowserUsable() const;

  size_t maxPages_, maxOpenPages_;  // per browser
  PageBounds pageBounds_;
  PageEnvironment environment_;
  std::vector<std::unique_ptr<Slot>> slots_;
  int restarts_ = 0;
  bool everReady_ = false;
  bool failed_ = false;  // no browser can be had any more
  std::deque<EnginePage*> queue_;
  base::ErrorValue failure_;
  FaviconCache faviconCache_;
  FailureReporter failureReporter_;
  std::function<void(const std::string&)> noteHandler_;
};

// Browsers of the pool: SNAPGLYPH_BROWSERS, else browserPoolSizeFor the
// cores this process may use and the memory available.
size_t browserPoolSize();
// 3 from 12 cores with 6 GiB available, 2 from 8 cores with 4 GiB, else 1
// (memory 0: unknown, not a bound). Measured on 100 real pages (bench/README,
// "Browsers by cores"): a browser's main thread bounds it at 2 from 12
// cores, 1 is best up to 4, and a browser more costs some 50 MB.
size_t browserPoolSizeFor(unsigned cores, uint64_t availableMemory);

}  // namespace platform::chromium

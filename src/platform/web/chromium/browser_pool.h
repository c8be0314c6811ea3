// The run's browser engine inside: a small pool of headless Chromium
// processes (or browsers elsewhere), started as the pages need them, and the
// scheduling of pages onto them from one shared queue. A browser's main
// thread is what limits a run, so past one browser the pages spread over
// several. At most maxPages pages load at once (fewer on a machine of few
// busy cores: loading_bound.h) and maxOpenPages stay open
// (loading, or loaded and waiting for a delay or capture), over the run's
// own browsers or per browser elsewhere; as many again may stay open only
// for a late site icon. A loaded page gives its loading slot back while it
// waits for its capture or delay. When a browser quits during the run a new
// one takes its place and every page that was open in it gets one more try;
// the other browsers go on. The run's favicon cache lives here too.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error_value.h"
#include "platform/system/cpu_idle.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/browser.h"
#include "platform/web/chromium/browser_supervisor.h"
#include "platform/web/chromium/engine_page.h"
#include "platform/web/chromium/favicon_cache.h"
#include "platform/web/chromium/loading_bound.h"
#include "platform/web/web_engine_settings.h"

namespace platform::chromium {

// The pool's bounds for the settings: how many browsers, and how many pages
// each and all of them load and keep open at once; on few cores, how few
// pages the run's own browsers load at once while the cores are busy
// (leastPages, over the pool: as many as pages where the bound is fixed).
struct PoolBounds {
  size_t browsers = 1;
  size_t pagesPerBrowser = 1, openPagesPerBrowser = 1;
  size_t pages = 1, openPages = 1;  // over the pool
  size_t leastPages = 1;
  bool operator==(const PoolBounds&) const = default;
};
PoolBounds poolBoundsFor(const WebEngineSettings& settings);

class BrowserPool : public PageScheduler {
 public:
  explicit BrowserPool(const WebEngineSettings& settings);
  ~BrowserPool() override;
  BrowserPool(const BrowserPool&) = delete;
  BrowserPool& operator=(const BrowserPool&) = delete;

  void enqueue(EnginePage* page, bool again = false) override;
  void loadFinished(EnginePage* page) override;
  void waitsOnlyForIcon(EnginePage* page, bool only) override;
  void release(EnginePage* page) override;
  FaviconCache& faviconCache() override { return faviconCache_; }
  PageBounds pageBounds() const override { return pageBounds_; }
  const PageEnvironment& pageEnvironment() const override { return environment_; }
  const PagePolicy& pagePolicy() const override { return policy_; }

  // Closes the browsers and removes their profiles; later pages start anew.
  void shutdown();

  void setFailureReporter(WebEngineFailureReporter reporter) {
    failureReporter_ = std::move(reporter);
  }
  void setNoteHandler(std::function<void(const std::string&)> handler) {
    noteHandler_ = std::move(handler);
  }
  void note(const std::string& text) const {
    if (noteHandler_) noteHandler_(text);
  }

  // What a signal handler of the pool is given.
  struct SignalTarget {
    BrowserPool* pool;
    int signal;
  };

 private:
  enum class State { Stopped, Starting, Ready };
  // One browser of the pool and the pages open in it.
  struct Slot {
    std::unique_ptr<Browser> browser;
    State state = State::Stopped;
    std::vector<EnginePage*> open;      // pages open in the browser
    std::vector<EnginePage*> loading;   // the open pages still loading
    std::vector<EnginePage*> iconOnly;  // the open pages kept only for a late site icon
    bool loadedPages = false;           // its browser has loaded a page since it started
    bool gaveUp = false;                // could not start again while others ran
    bool further = false;               // a session opened at a service while pages waited
    bool everReady = false;             // it has been ready once
    std::string whyNot;                 // why it could not start, when it gave up
    std::string remoteAddress;          // of a browser elsewhere; "" for one of the run's own
  };

  void startBrowser(Slot& slot);
  void onBrowserReady(Slot& slot);
  void onBrowserFailed(Slot& slot, const std::string& reason, bool atStart);
  void failQueuedPages();
  void pump();
  void openFurtherSessions();
  // The queued page the browser takes next.
  std::deque<EnginePage*>::iterator nextPageFor(Slot& slot);
  // Whether a page of the site waits in the queue.
  bool waits(const std::string& site) const;
  Slot* slotOf(EnginePage* page);
  size_t countedOpen(const Slot& slot) const;
  void installSignalHandlers();
  // While pages wait, the loading bound looks at the cores now and then.
  void watchCores();
  void lookAtCores();
  void setLoadingBound(size_t pages);

  BrowserOptions browserOptions_;
  std::optional<bool> darkColorScheme_;  // as set; the desktop's is asked at the first start
  bool colorSchemeAsked_ = false;
  // Per browser, and over the pool (the run's own browsers share one bound;
  // a browser elsewhere has its own).
  size_t maxPages_, maxOpenPages_, poolPages_, poolOpenPages_;
  size_t ownBrowsers_;  // the run's own browsers share poolPages_
  // How many of the run's own browsers' pages load at once on few cores.
  LoadingBound loadingBound_;
  std::optional<CpuIdleMeter> coreMeter_;
  Timer coreLook_;
  bool pagesHeldBack_ = false;  // pages waited for a loading slot since the last look
  PageBounds pageBounds_;
  PageEnvironment environment_;
  PagePolicy policy_;
  std::vector<std::unique_ptr<Slot>> slots_;
  bool growSessions_ = false;  // sessions at a browser service are opened as pages wait
  BrowserSupervisor supervisor_;
  bool everReady_ = false;
  bool failed_ = false;  // no browser can be had any more
  std::array<SignalTarget, 3> signalTargets_{};
  std::vector<unsigned> signalSources_;
  std::deque<EnginePage*> queue_;
  base::ErrorValue failure_;
  FaviconCache faviconCache_;
  WebEngineFailureReporter failureReporter_;
  std::function<void(const std::string&)> noteHandler_;
};

}  // namespace platform::chromium

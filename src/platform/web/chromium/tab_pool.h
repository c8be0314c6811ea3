// Tabs of one browser kept for the next page. Opening a tab (a new target,
// its session and its set-up) costs the browser's main thread about twice
// what loading a page into a kept one does, so a page that ended well gives
// its tab back. Before a tab is used again it is made blank: the storage the
// page wrote for its origin is cleared (local and session storage, cookies,
// databases), it is navigated to about:blank (a new document: no scroll
// position, script or dialog of the last page carries over; the browser runs
// without back-forward cache, so the last page's renderer goes) and its
// history is dropped. A tab that does not get there within a few seconds is
// closed instead, and so is one that has shown MOST_PAGES_PER_TAB pages: a
// renderer that serves page after page of one site keeps caches of them all
// (100 pages of one site: 745 MB with 2 pages a tab, 890 MB with 4, 1036 MB
// unbounded, 723 MB without kept tabs; bench/README.md).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/lifeline.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/browser.h"

namespace platform::chromium {

struct Tab {
  std::string targetId, sessionId;
  int width = 0, height = 0;  // the device metrics the session emulates
  int pages = 1;              // pages shown in it so far
};

// Clears what a page stored for its http(s) origin in the run's private
// context (cookies, local and session storage, databases), so that a later
// page of the same site finds none of it.
void clearStorageOfOrigin(SessionHost& browser, const std::string& sessionId,
                          const std::string& origin);

// Whether tabs are kept at all (SNAPGLYPH_REUSE_TABS=0: every page opens a
// new one, as a comparison for benchmarks).
bool tabsAreKept();

class TabPool {
 public:
  static constexpr int MOST_PAGES_PER_TAB = 2;

  explicit TabPool(SessionHost& browser);
  TabPool(const TabPool&) = delete;
  TabPool& operator=(const TabPool&) = delete;
  ~TabPool();

  // Hands a blank tab to then: a kept one at once, or one on its way to
  // blank that no other page waits for once it is there (the browser's
  // main thread is what a run waits for, and a new tab costs it more than
  // the wait); nullopt at once when there is none, or when that tab
  // cannot be made blank. then returns whether it took the tab (a page
  // that has gone meanwhile does not; the tab stays kept). Not called once
  // the pool is cleared.
  using Taker = std::function<bool(std::optional<Tab>)>;
  void take(Taker then);
  // The page that used the tab is done with it; origin is its document's
  // (empty or opaque: nothing to clear). The tab is made blank and kept.
  void giveBack(const Tab& tab, const std::string& origin);
  // Forgets every tab (the browser has gone or closes them itself).
  void clear();

  size_t idleCount() const { return idle_.size(); }

 private:
  class Reset;
  void finishReset(Reset* reset, bool blank);
  void retire(std::unique_ptr<Reset> reset);

  SessionHost& browser_;
  std::vector<Tab> idle_;
  std::deque<Taker> waiting_;
  std::vector<std::unique_ptr<Reset>> resetting_;
};

}  // namespace platform::chromium

// The kept tabs of a browser, against scripted browser answers: how a tab is
// made blank, who gets it, and when it is closed instead.
#include "platform/web/chromium/tab_pool.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "platform/system/run_loop.h"
#include "support/scripted_host.h"

using platform::chromium::Json;
using platform::chromium::Tab;
using platform::chromium::TabPool;

namespace {

// Answers a reset of the tab the way a browser does when all goes well.
void blank(ScriptedHost& host, const Tab& tab) {
  host.answer("Page.navigate");
  host.event(tab.sessionId, "Page.frameStoppedLoading", {{"frameId", tab.targetId}});
  host.answer("Page.resetNavigationHistory");
}

Tab tab(int n, int pages = 1) {
  return Tab{"T" + std::to_string(n), "S" + std::to_string(n), 700, 700, pages};
}

// A taker that records what it got.
struct Taken {
  bool called = false;
  std::optional<Tab> tab;
  TabPool::Taker taker(bool accept = true) {
    return [this, accept](std::optional<Tab> t) {
      called = true;
      tab = t;
      return accept;
    };
  }
};

void drainMainLoop() {
  while (platform::runMainLoopSlice(0.01)) {
  }
}

}  // namespace

TEST(TabPool, ATabIsMadeBlankBeforeTheNextPageGetsIt) {
  ScriptedHost host;
  {
    TabPool pool(host);
    pool.giveBack(tab(1), "http://a.test");
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[0].method, "Storage.clearDataForOrigin");
    EXPECT_EQ(host.sent[0].params["origin"], "http://a.test");
    EXPECT_EQ(host.sent[0].sessionId, "S1");
    EXPECT_EQ(host.sent[1].method, "Page.navigate");
    EXPECT_EQ(host.sent[1].params["url"], "about:blank");

    // A page that comes meanwhile waits for this tab; one more gets none.
    Taken first, second;
    pool.take(first.taker());
    pool.take(second.taker());
    EXPECT_FALSE(first.called);
    EXPECT_TRUE(second.called);
    EXPECT_FALSE(second.tab);

    // Blank once the navigation is answered and the frame has stopped, and
    // its history is dropped.
    host.answer("Page.navigate");
    EXPECT_FALSE(host.wasSent("Page.resetNavigationHistory"));
    host.event("S1", "Page.frameStoppedLoading", {{"frameId", "T1"}});
    host.answer("Page.resetNavigationHistory");
    ASSERT_TRUE(first.tab);
    EXPECT_EQ(first.tab->targetId, "T1");
    EXPECT_FALSE(host.sessions.count("S1"));  // the page that took it routes it now

    // A page gone meanwhile does not take it: the tab stays for the next.
    host.sent.clear();  // what is left needs no answer
    pool.giveBack(tab(2), "");
    EXPECT_FALSE(host.wasSent("Storage.clearDataForOrigin"));  // nothing stored for no origin
    Taken gone, next;
    pool.take(gone.taker(false));
    blank(host, tab(2));
    EXPECT_TRUE(gone.called);
    pool.take(next.taker());
    ASSERT_TRUE(next.tab);
    EXPECT_EQ(next.tab->targetId, "T2");
    EXPECT_FALSE(host.wasSent("Target.closeTarget"));
  }
  drainMainLoop();
}

TEST(TabPool, ATabThatCannotBeMadeBlankOrHasServedEnoughIsClosed) {
  const Json refused = {{"message", "no"}};
  struct Case {
    const char* name;
    std::function<void(ScriptedHost&)> browser;
  };
  const Case cases[] = {
      {"navigation refused", [&](ScriptedHost& h) { h.answer("Page.navigate", {}, &refused); }},
      {"navigation failed",
       [](ScriptedHost& h) {
         h.answer("Page.navigate", {{"errorText", "net::ERR_ABORTED"}});
       }},
      {"renderer crashed",
       [](ScriptedHost& h) { h.event("S1", "Inspector.targetCrashed", Json::object()); }},
      {"history refused",
       [&](ScriptedHost& h) {
         h.answer("Page.navigate");
         h.event("S1", "Page.frameStoppedLoading", {{"frameId", "T1"}});
         h.answer("Page.resetNavigationHistory", {}, &refused);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    {
      TabPool pool(host);
      pool.giveBack(tab(1), "https://a.test");
      Taken waiting;
      pool.take(waiting.taker());
      c.browser(host);
      EXPECT_TRUE(waiting.called);
      EXPECT_FALSE(waiting.tab);  // it opens a new tab
      ASSERT_TRUE(host.wasSent("Target.closeTarget"));
      EXPECT_EQ(host.sent.back().params["targetId"], "T1");
      EXPECT_FALSE(host.sessions.count("S1"));
    }
    drainMainLoop();
  }

  // A dialog while the tab is left is accepted.
  ScriptedHost host;
  {
    TabPool pool(host);
    pool.giveBack(tab(1), "");
    host.event("S1", "Page.javascriptDialogOpening", {{"type", "beforeunload"}});
    ASSERT_TRUE(host.wasSent("Page.handleJavaScriptDialog"));
    EXPECT_EQ(host.sent.back().params["accept"], true);

    // A tab that has shown its pages is closed at once; of the blank ones,
    // only so many are kept.
    host.sent.clear();
    pool.giveBack(tab(9, TabPool::MOST_PAGES_PER_TAB), "");
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].method, "Target.closeTarget");
    host.sent.clear();
    size_t kept = 0;
    for (int n = 10; n < 30; ++n) {
      pool.giveBack(tab(n), "");
      blank(host, tab(n));
      if (!host.wasSent("Target.closeTarget")) ++kept;
      host.sent.clear();
    }
    EXPECT_EQ(kept, pool.idleCount());
    EXPECT_LT(kept, 20u);
  }
  drainMainLoop();
}

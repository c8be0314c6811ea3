// The kept windows of sites against scripted browser answers: a window
// given back is reset before the next page of its site gets it, sites never
// share a context, and a window no page waits for, a failed reset or a
// retired context (after a crash, a dialog, a cut message or a page left
// that went on to another site) closes it (the last window of a context with
// the context).
#include "platform/web/chromium/site_windows.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/net/site.h"
#include "support/scripted_host.h"

using platform::chromium::Json;
using platform::chromium::KeptWindow;
using platform::chromium::SiteWindows;

namespace {

const std::string SITE = "https://example.org";

struct Windows {
  Windows() {
    windows.setWanted([this](const std::string& site) { return wanted.count(site) > 0; });
  }
  // A page of the site opened a new context with one window, attached as
  // session S<n> to target T<n>.
  KeptWindow opened(const std::string& site, int n) {
    std::string context = "C" + site;
    if (windows.contextFor(site).empty())
      windows.adopt(site, context);
    else
      windows.windowBegun(context);
    return {context, "T" + std::to_string(n), "S" + std::to_string(n), ""};
  }
  // Answers the reset: the script that clears the next page's first
  // document, as the browser names it.
  void answerReset(const std::string& identifier = "1") {
    host.answer("Page.addScriptToEvaluateOnNewDocument", {{"identifier", identifier}});
  }
  std::optional<std::optional<KeptWindow>> taken;  // what take() handed over
  void take(const std::string& site, bool pageStillThere = true) {
    windows.take(site, [this, pageStillThere](std::optional<KeptWindow> window) {
      if (pageStillThere) taken = window;
      return pageStillThere;
    });
  }

  ScriptedHost host;
  SiteWindows windows{host};
  std::set<std::string> wanted{SITE};
};

}  // namespace

TEST(SiteWindows, AWindowGivenBackIsResetThenServesTheNextPageOfItsSite) {
  Windows w;
  KeptWindow first = w.opened(SITE, 1);
  w.windows.giveBack(first, true);
  EXPECT_EQ(w.host.sessions.at("S1"), &w.windows);  // its events are the reset's now
  EXPECT_TRUE(w.windows.hasWindowFor(SITE));
  EXPECT_FALSE(w.windows.hasWindowFor("https://example.com"));
  // A page that comes while it is reset waits for it.
  w.take(SITE);
  EXPECT_FALSE(w.taken);
  EXPECT_FALSE(w.windows.hasWindowFor(SITE));  // promised
  // Not navigated: the next page's first document starts clear, and the
  // history keeps only the page left.
  EXPECT_FALSE(w.host.wasSent("Page.navigate"));
  EXPECT_TRUE(w.host.wasSent("Page.resetNavigationHistory"));
  EXPECT_EQ(w.host.sent.back().params["source"], platform::chromium::NEXT_PAGE_STARTS_CLEAR);
  w.answerReset("7");
  ASSERT_TRUE(w.taken);
  ASSERT_TRUE(*w.taken);
  EXPECT_EQ((*w.taken)->targetId, "T1");
  EXPECT_EQ((*w.taken)->clearScript, "7");  // the page removes it once it has its document
  EXPECT_FALSE(w.host.wasSent("Target.closeTarget"));
  EXPECT_FALSE(w.host.wasSent("Target.disposeBrowserContext"));
  // A page that never had a document of its own gives its script back:
  // the next reset removes it before it adds one.
  KeptWindow back = **w.taken;
  w.windows.giveBack(back, true);
  EXPECT_EQ(w.host.answer("Page.removeScriptToEvaluateOnNewDocument")["identifier"], "7");
  w.answerReset("8");
  w.taken.reset();
  w.take(SITE);
  ASSERT_TRUE(w.taken && *w.taken);
  EXPECT_EQ((*w.taken)->clearScript, "8");
}

TEST(SiteWindows, ReadyWindowsGoStraightToAPageAndBackWhenItHasGone) {
  Windows w;
  w.windows.giveBack(w.opened(SITE, 1), true);
  w.answerReset();
  w.take(SITE, false);  // the page closed meanwhile: the window is reset again
  EXPECT_FALSE(w.taken);
  w.answerReset();
  w.take(SITE);
  ASSERT_TRUE(w.taken && *w.taken);
  EXPECT_EQ((*w.taken)->sessionId, "S1");
  // None left: the next page of the site makes a window in its context.
  w.taken.reset();
  w.take(SITE);
  ASSERT_TRUE(w.taken);
  EXPECT_FALSE(*w.taken);
  EXPECT_EQ(w.windows.contextFor(SITE), "C" + SITE);
}

TEST(SiteWindows, SitesNeverShareAContextAndWindowsNoPageWantsClose) {
  Windows w;
  const std::string other = "http://example.org";  // another scheme is another site
  KeptWindow a = w.opened(SITE, 1);
  EXPECT_EQ(w.windows.contextFor(other), "");
  KeptWindow b = w.opened(other, 2);
  EXPECT_NE(a.contextId, b.contextId);
  // Not wanted: closed at once, with its context (its last window).
  w.windows.giveBack(b, true);
  EXPECT_EQ(w.host.answer("Target.disposeBrowserContext")["browserContextId"], b.contextId);
  EXPECT_EQ(w.host.sessions.count("S2"), 0u);
  EXPECT_EQ(w.windows.contextFor(other), "");
  // A second window of a context closes alone; a kept one closes once no
  // page of its site waits.
  KeptWindow a2 = w.opened(SITE, 3);
  w.windows.giveBack(a2, false);
  EXPECT_EQ(w.host.answer("Target.closeTarget")["targetId"], "T3");
  w.windows.giveBack(a, true);
  w.answerReset();
  w.wanted.clear();
  w.windows.closeUnwanted();
  EXPECT_EQ(w.host.answer("Target.disposeBrowserContext")["browserContextId"], a.contextId);
}

TEST(SiteWindows, PagesOfASiteOpeningAtOnceWaitForTheContextTheFirstMakes) {
  for (bool made : {true, false}) {
    Windows w;
    const std::string other = "https://other.test";
    std::vector<std::string> told;
    auto wait = [&] {
      w.windows.whenMade(SITE, [&](const std::string& id) { told.push_back(id); });
    };
    w.windows.making(SITE);
    EXPECT_TRUE(w.windows.isMaking(SITE));
    EXPECT_FALSE(w.windows.isMaking(other));  // another site makes its own
    wait();
    wait();
    EXPECT_TRUE(told.empty());
    if (made)
      w.windows.adopt(SITE, "C1");
    else
      w.windows.notMade(SITE);  // each waiting page makes its own
    EXPECT_EQ(told, std::vector<std::string>(2, made ? "C1" : "")) << made;
    EXPECT_FALSE(w.windows.isMaking(SITE));
    EXPECT_EQ(w.windows.contextFor(SITE), made ? "C1" : "");
  }
}

TEST(SiteWindows, AFailedResetOrARetiredContextClosesTheWindow) {
  {
    Windows w;
    w.windows.giveBack(w.opened(SITE, 1), true);
    w.take(SITE);
    Json error = {{"code", -32000}, {"message", "Target closed"}};
    w.host.answer("Page.addScriptToEvaluateOnNewDocument", Json::object(), &error);
    ASSERT_TRUE(w.taken);
    EXPECT_FALSE(*w.taken);  // the waiting page makes a window of its own
    EXPECT_TRUE(w.host.wasSent("Target.disposeBrowserContext"));
  }
  {
    Windows w;
    KeptWindow crashed = w.opened(SITE, 1), sibling = w.opened(SITE, 2);
    w.windows.giveBack(sibling, true);
    w.answerReset();
    w.windows.retire(crashed.contextId);
    EXPECT_EQ(w.host.answer("Target.closeTarget")["targetId"], "T2");
    EXPECT_EQ(w.windows.contextFor(SITE), "");  // the next page gets a new context
    w.windows.giveBack(crashed, true);          // kept no more: the context goes
    EXPECT_TRUE(w.host.wasSent("Target.disposeBrowserContext"));
  }
  {
    // The page left goes on by itself while its window waits: within its
    // site, or in a frame, the window stays; to another site, the context
    // is retired and the window closes with it.
    Windows w;
    w.windows.giveBack(w.opened(SITE, 1), true);
    w.answerReset();
    auto navigated = [&](const Json& frame) {
      w.host.event("S1", "Page.frameNavigated", {{"frame", frame}});
    };
    navigated({{"id", "T1"}, {"securityOrigin", "https://www.example.org"}});
    navigated({{"id", "F1"}, {"parentId", "T1"}, {"securityOrigin", "https://ads.test"}});
    EXPECT_TRUE(w.windows.hasWindowFor(SITE));
    EXPECT_FALSE(w.host.wasSent("Target.disposeBrowserContext"));
    navigated({{"id", "T1"}, {"securityOrigin", "https://elsewhere.test"}});
    EXPECT_FALSE(w.windows.hasWindowFor(SITE));
    EXPECT_TRUE(w.host.wasSent("Target.disposeBrowserContext"));
    EXPECT_EQ(w.windows.contextFor(SITE), "");
  }
  {
    // A cut message, of no page that can be told: every site's context.
    Windows w;
    const std::string other = "https://other.test";
    w.wanted.insert(other);
    KeptWindow a = w.opened(SITE, 1), b = w.opened(other, 2), open = w.opened(SITE, 3);
    w.windows.giveBack(a, true);
    w.answerReset();
    w.windows.giveBack(b, true);
    w.answerReset();
    w.windows.retireAll();
    EXPECT_EQ(w.host.answer("Target.closeTarget")["targetId"], "T1");
    EXPECT_EQ(w.host.answer("Target.disposeBrowserContext")["browserContextId"], b.contextId);
    EXPECT_EQ(w.windows.contextFor(SITE), "");
    EXPECT_EQ(w.windows.contextFor(other), "");
    EXPECT_FALSE(w.windows.hasWindowFor(SITE));
    w.windows.giveBack(open, true);  // the page still open does not keep its window
    EXPECT_EQ(w.host.answer("Target.disposeBrowserContext")["browserContextId"], open.contextId);
  }
}

TEST(SiteWindows, TheSiteOfAnAddress) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://www.shop.example.co.uk/a?b", "https://example.co.uk"},
      {"http://WWW.Example.ORG./x", "http://example.org"},
      {"http://127.0.0.1:8080/p", "http://127.0.0.1"},
      {"http://localhost:3000/", "http://localhost"},
      {"https://ann:pw@example.org/", std::nullopt},  // credentials: a window of its own
      {"data:text/html,x", std::nullopt},
      {"about:blank", std::nullopt},
  };
  for (const auto& [url, site] : cases) EXPECT_EQ(platform::urlSharingSite(url), site) << url;
}

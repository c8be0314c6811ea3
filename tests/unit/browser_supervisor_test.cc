/*
 * Checks what BrowserSupervisor::judge() decides when a browser is lost, given the reason, the
 * other browsers and whether one was ever ready. The first test judges single losses, each with a
 * new supervisor. The second keeps one supervisor throughout, because the count of early losses
 * lives in it from call to call.
 */
#include "platform/web/chromium/browser_supervisor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::chromium::BrowserSupervisor;
using platform::chromium::LossVerdict;
using platform::chromium::LostBrowser;
using platform::chromium::MAX_RESTARTS;
using platform::chromium::OtherBrowser;
using Then = LossVerdict::Then;

namespace {

// Two service addresses. An empty address in the tables stands for a browser that the run starts
// itself.
const std::string A = "ws://a:1", B = "ws://b:2";

}  // namespace

// What each loss means, by what the pool knows of its browsers.
TEST(BrowserSupervisor, EachLossIsJudgedByWhatIsLeft) {
  // The first four fields are the loss and its surroundings, the last three the verdict expected.
  // LostBrowser and OtherBrowser are filled by position, and flags left off at the end of a
  // LostBrowser take their defaults.
  struct Case {
    const char* what;
    LostBrowser lost;
    std::vector<OtherBrowser> others;
    bool everReady;
    Then then;
    bool routine;
    std::string text;  // the failure's, or the note's
  };
  const OtherBrowser ownRunning{"", true, false, ""};
  const OtherBrowser bServing{B, true, false, ""};
  const OtherBrowser aSecondSession{A, true, false, ""};
  // Rows are best read in pairs. The first and the fifth differ only in the address: both restart,
  // but only the end of a service's session is routine. The second and the last both fail the run,
  // with different words: in the second no browser was ever ready. In the last, "refused" comes
  // from two browsers and is named once, after the reason of the loss itself.
  const std::vector<Case> cases = {
      {"one of the run's own quits: a new one",
       {"", false, true},
       {},
       true,
       Then::Restart,
       false,
       "the web browser quit (gone); starting a new one"},
      {"the only one cannot start",
       {"", true},
       {},
       false,
       Then::FailRun,
       false,
       "Cannot start the web browser (gone)"},
      {"a further one cannot start beside a running one",
       {"", true},
       {ownRunning},
       true,
       Then::GiveUp,
       false,
       "a further web browser cannot start (gone)"},
      {"a service refuses a further session",
       {A, true, false, false, true},
       {aSecondSession},
       true,
       Then::GiveUp,
       false,
       "the browser service takes no further session (gone)"},
      {"a session that served pages ran its time: routine",
       {A, false, true},
       {},
       true,
       Then::Restart,
       true,
       "the web browser quit (gone); starting a new one"},
      {"a service going before loading, another address serving: the address goes",
       {A, false, false},
       {aSecondSession, bServing},
       true,
       Then::GiveUpAddress,
       false,
       "the web browser quit (gone); its pages go to the others"},
      {"a session of an address given up ends: retired",
       {A, false, true, true},
       {bServing},
       true,
       Then::Retire,
       true,
       "the web browser quit (gone); its pages go to the others"},
      {"the last that could take pages cannot start again: every page fails, each reason once",
       {A, true},
       {{A, false, true, "refused"}, {A, false, true, "refused"}, {B, false, true, "reset"}},
       true,
       Then::FailRun,
       false,
       "The web browser quit and could not be started again (gone; refused; reset)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new supervisor for each row, so that an early loss in one row does not count in the next.
    BrowserSupervisor supervisor;
    LossVerdict verdict = supervisor.judge(c.lost, "gone", c.others, c.everReady);
    EXPECT_EQ(verdict.then, c.then);
    EXPECT_EQ(verdict.routine, c.routine);
    // The text is in failure when the run fails and in note otherwise.
    EXPECT_EQ(c.then == Then::FailRun ? verdict.failure : verdict.note, c.text);
  }
}

// Browsers that quit before they had loaded a page count against the
// budget; sessions that served pages and ended do not, however many.
TEST(BrowserSupervisor, OnlyLossesBeforeAnyPageUseTheBudget) {
  BrowserSupervisor supervisor;
  // These sessions had served pages. If they were counted, the budget would be used up before the
  // next loop, which expects to get the whole of it.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(supervisor.judge({A, false, true}, "ran its time", {}, true).then, Then::Restart);
  for (int i = 0; i < MAX_RESTARTS; ++i)
    ASSERT_EQ(supervisor.judge({"", false, false}, "crashed", {}, true).then, Then::Restart) << i;
  // One loss more than the budget allows. The 16 in the message is the MAX_RESTARTS losses of the
  // loop plus this one, so the text must change together with that constant.
  LossVerdict last = supervisor.judge({"", false, false}, "crashed", {}, true);
  EXPECT_EQ(last.then, Then::FailRun);
  EXPECT_EQ(last.failure,
            "The web browser quit and could not be started again (16 browsers quit before they "
            "had loaded a page; the last: crashed)");
  // A routine end still passes then.
  EXPECT_EQ(supervisor.judge({A, false, true}, "ran its time", {}, true).then, Then::Restart);
}

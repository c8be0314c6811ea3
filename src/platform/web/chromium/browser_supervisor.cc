#include "platform/web/chromium/browser_supervisor.h"

namespace platform::chromium {

LossVerdict BrowserSupervisor::judge(const LostBrowser& lost, const std::string& reason,
                                     const std::vector<OtherBrowser>& others, bool everReady) {
  LossVerdict verdict;
  bool othersRun = false, othersElsewhere = false, anotherTakesPages = false;
  for (const OtherBrowser& other : others) {
    othersRun = othersRun || other.running;
    othersElsewhere =
        othersElsewhere || (other.address != lost.address && other.running && !other.gaveUp);
    anotherTakesPages = anotherTakesPages || !other.gaveUp;
  }
  verdict.noneStarts = lost.atStart && !everReady && !othersRun;
  // A browser elsewhere that ends after it has loaded pages is routine (a
  // service's session that ran its time); one of the run's own does not end
  // on its own, and its loss always counts.
  verdict.routine = !lost.atStart && lost.loadedPages && !lost.address.empty();
  // A browser elsewhere that went before it had loaded anything (a service
  // shutting down) is not asked again while other addresses serve, and
  // neither are the other sessions there: its pages try again elsewhere, not
  // in a session of a service that may still take pages while it closes.
  bool addressGoes = !lost.atStart && !verdict.routine && !lost.address.empty() && othersElsewhere;
  // One that cannot start again while no other may still take pages leaves
  // nothing to load the pages left: they fail, rather than wait for a
  // browser that never comes. A browser that gave up may still finish the
  // pages it has, but takes no more.
  bool noneLeft = !addressGoes && (lost.atStart || lost.gaveUp) && !anotherTakesPages;
  bool overBudget = !verdict.routine && restarts_ >= MAX_RESTARTS;
  verdict.reasons = reason;
  if (overBudget) {
    verdict.reasons = std::to_string(MAX_RESTARTS) +
                      " browsers quit before they had loaded a page; the last: " + reason;
  } else if (verdict.noneStarts || noneLeft) {
    // Every address that was tried is named, the one that failed last first,
    // and the sessions of one address say it once.
    for (const OtherBrowser& other : others)
      if (!other.whyNot.empty() && verdict.reasons.find(other.whyNot) == std::string::npos)
        verdict.reasons += "; " + other.whyNot;
  }
  if (verdict.noneStarts || noneLeft || overBudget) {
    verdict.then = LossVerdict::Then::FailRun;
    verdict.failure =
        everReady ? "The web browser quit and could not be started again (" + verdict.reasons + ")"
                  : "Cannot start the web browser (" + verdict.reasons + ")";
    return verdict;
  }
  if (!lost.atStart && (addressGoes || lost.gaveUp)) {
    verdict.then = addressGoes ? LossVerdict::Then::GiveUpAddress : LossVerdict::Then::Retire;
    verdict.note = "the web browser quit (" + reason + "); its pages go to the others";
  } else if (!lost.atStart) {
    verdict.then = LossVerdict::Then::Restart;
    verdict.note = "the web browser quit (" + reason + "); starting a new one";
  } else {
    verdict.then = LossVerdict::Then::GiveUp;
    verdict.note = lost.further && !lost.everReady
                       ? "the browser service takes no further session (" + reason + ")"
                       : "a further web browser cannot start (" + reason + ")";
  }
  if (!lost.atStart && !verdict.routine) ++restarts_;
  return verdict;
}

}  // namespace platform::chromium

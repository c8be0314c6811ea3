// What the loss of one of the run's browsers means, decided apart from the
// pool that places pages: whether it is routine (a service's session that
// ran its time), whether a new one is started, whether its address is given
// up, and when no browser is left, the error every page left fails with.
// The pool tells it what it knows of its browsers and applies the verdict.
#pragma once

#include <string>
#include <vector>

namespace platform::chromium {

// Browsers that may quit in one run before the engine gives up. A browser
// elsewhere that quits after loading pages does not count: a browser
// service ends its sessions after a set time as a matter of course
// (browserless: TIMEOUT, 30 s by default), and a long run goes through many.
inline constexpr int MAX_RESTARTS = 16;

struct LostBrowser {
  std::string address;       // of a browser elsewhere; "" for one of the run's own
  bool atStart = false;      // it could not start (or went while starting)
  bool loadedPages = false;  // it had loaded a page since it started
  bool gaveUp = false;       // its address was given up before it went
  bool further = false;      // a further session opened at a service while pages waited
  bool everReady = false;    // it had been ready once
};

// Each other browser of the pool, as it stands.
struct OtherBrowser {
  std::string address;
  bool running = false;  // started or starting
  bool gaveUp = false;   // takes no more pages
  std::string whyNot;    // why it gave up
};

struct LossVerdict {
  enum class Then {
    FailRun,        // no browser can be had: every page left fails with failure
    GiveUpAddress,  // no session there takes more pages; its pages go to the others
    Retire,         // it had given up: its pages go to the others
    Restart,        // a new one takes its place
    GiveUp,         // it cannot start while others run: not tried again
  };
  Then then = Then::Restart;
  bool routine = false;     // its pages keep their one more try
  bool noneStarts = false;  // no browser of the run ever started
  std::string reasons;      // what the failure reporter is told
  std::string failure;      // with FailRun: the pages' error text
  std::string note;         // for verbose output
};

class BrowserSupervisor {
 public:
  LossVerdict judge(const LostBrowser& lost, const std::string& reason,
                    const std::vector<OtherBrowser>& others, bool everReady);
  int restarts() const { return restarts_; }

 private:
  int restarts_ = 0;
};

}  // namespace platform::chromium

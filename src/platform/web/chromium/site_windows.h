// The private windows pages of one site share in a browser. Pages of one
// site (scheme and registrable domain) may open in one private browser
// context and load one after another in a kept window (tab) of it: a window
// that stays keeps its renderer, which is most of what a page costs. Sites
// never share a context; a context whose page may have left state behind (a
// crash, a dialog) takes no further page. Between two pages a kept window is
// made to start the next one as a new window would: a script that runs in
// the next page's first document before the page's own clears its session
// storage and window.name (what the page being left wrote, as it unloaded
// too, is gone), and its history holds only the page being left (one entry
// back, as a new window's about:blank). The window is not navigated in
// between: a navigation through about:blank would cost the renderer about as
// much as the page (bench/journal.md, "A kept window without about:blank").
// What a site shares is what a person's browser shares between its tabs:
// cookies, local storage, caches, service workers.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/lifeline.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/session.h"
#include "platform/web/chromium/session_host.h"

namespace platform::chromium {

// A window of a site's context, attached and set up by the page that opened
// it. clearScript: the identifier of the script that clears the next page's
// first document, which that page removes once it has its document ("" when
// none is left).
struct KeptWindow {
  std::string contextId, targetId, sessionId;
  std::string clearScript;
};

// The script a kept window's next page starts with: its main frame's session
// storage and name cleared, as a new window has them.
extern const char* const NEXT_PAGE_STARTS_CLEAR;
// Removes that script from the window, if it still has it, and forgets it.
void removeClearScript(const Session& session, std::string& identifier);

class SiteWindows : public BrowserClient {
 public:
  // How long a kept window may take to reset before it is closed instead (a
  // page that hangs its renderer when left never gets there).
  static constexpr double RESET_SECONDS = 5;

  explicit SiteWindows(SessionHost& browser) : browser_(browser) {}
  SiteWindows(const SiteWindows&) = delete;
  SiteWindows& operator=(const SiteWindows&) = delete;
  ~SiteWindows() override = default;

  // Whether pages of the site still wait to load (the scheduler's queue): a
  // window no page waits for is closed rather than kept.
  void setWanted(std::function<bool(const std::string& site)> wanted) {
    wanted_ = std::move(wanted);
  }

  // Whether a window of the site is kept, or is being reset with no page
  // promised it: a page of the site given to this browser would take it.
  bool hasWindowFor(const std::string& site) const;

  // A kept window of the site for a page: now if one is ready, once it is
  // when one is being reset, else absent at once. done returns false when
  // its page has gone meanwhile (the window is kept for another).
  using Taken = std::function<bool(std::optional<KeptWindow>)>;
  void take(const std::string& site, Taken done);

  // The site's context new windows open in; "" when it has none that takes
  // pages (the page makes one and tells adopt()).
  std::string contextFor(const std::string& site) const;
  void adopt(const std::string& site, const std::string& contextId);
  // A page makes the site's context: pages of the site that come meanwhile
  // wait for it (whenMade) rather than each making one of its own; adopt()
  // tells them its id, notMade() "" (each then makes its own).
  void making(const std::string& site);
  bool isMaking(const std::string& site) const { return awaiting_.count(site) > 0; }
  using Made = std::function<void(const std::string& contextId)>;
  void whenMade(const std::string& site, Made made);
  void notMade(const std::string& site);
  // A page begins a window in the site's context (contextFor's); its
  // window is given back when the page is done, whatever became of it.
  void windowBegun(const std::string& contextId);

  // The page is done with its window (targetId "" when it never had one).
  // keep: it loaded as a page does, and the window may serve the next page
  // of its site; else it closes. A context with no window left goes.
  void giveBack(const KeptWindow& window, bool keep);
  // The context's pages may have left state behind: it takes no new page
  // and goes once its windows have been given back.
  void retire(const std::string& contextId);
  // Every context may have: a message of the browser's was cut, and which
  // page it was for cannot be told.
  void retireAll();

  // Closes the kept windows of sites no page waits for any more.
  void closeUnwanted();
  // The browser has gone, and its contexts with it.
  void forget();

  // BrowserClient, for the windows being reset.
  void handleEvent(const std::string& method, const Json& params, const Session& session) override;
  bool ownsFrame(const std::string&) const override { return false; }
  void handleAuthRequired(const std::string& requestId, const std::string& url,
                          const Session& pausedIn) override;

 private:
  struct Context {
    std::string id, site;
    int windows = 0;  // begun and not given back, kept ones among them
    bool retired = false;
  };
  struct Window {
    KeptWindow kept;
    std::string site;
    bool ready = false;  // reset, waiting for a page
    Taken promised;      // the page waiting for its reset
    Timer deadline;
    Lifeline life;
  };
  using Windows = std::list<std::unique_ptr<Window>>;

  // Tells the pages waiting for the site's context its id ("" for none).
  void tellWaiting(const std::string& site, const std::string& contextId);
  void reset(Window& window);
  void resetDone(Window* window, bool ok);
  void close(Windows::iterator window);
  void closeWindow(const KeptWindow& window);
  Windows::iterator find(const Window* window);
  Context* contextOf(const std::string& contextId);

  SessionHost& browser_;
  std::function<bool(const std::string&)> wanted_;
  std::map<std::string, Context> contexts_;  // by id
  // The pages waiting for a context being made, by site.
  std::map<std::string, std::vector<Made>> awaiting_;
  Windows windows_;  // kept, ready or being reset
};

}  // namespace platform::chromium

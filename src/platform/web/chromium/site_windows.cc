/*
 * Hands windows and contexts from one page of a site to the next through callbacks. A window goes
 * round in a circle: giveBack() lists it and starts its reset, resetDone() marks it ready or
 * passes it to the page promised it, and take() removes it from the list. A context counts its
 * windows whether a page holds them or they are kept here, and closeWindow() disposes of the
 * context when the count reaches zero. So a window counted by adopt() or windowBegun() has to come
 * back through giveBack(), or its context stays open.
 */
#include "platform/web/chromium/site_windows.h"

#include <algorithm>
#include <vector>

#include "platform/net/site.h"
#include "platform/web/chromium/json_fields.h"

namespace platform::chromium {

// Frames of the page keep their names (a link's target names one).
const char* const NEXT_PAGE_STARTS_CLEAR =
    "if (window === window.top) { try { sessionStorage.clear(); } catch (e) {} window.name = ''; }";

void removeClearScript(const Session& session, std::string& identifier) {
  if (identifier.empty()) return;
  session.send("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", identifier}});
  identifier.clear();
}

bool SiteWindows::hasWindowFor(const std::string& site) const {
  return std::any_of(windows_.begin(), windows_.end(),
                     [&](const auto& window) { return window->site == site && !window->promised; });
}

// The first window of the site that is not yet promised decides: one still being reset takes the
// promise even if a ready one follows it in the list.
void SiteWindows::take(const std::string& site, Taken done) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    Window& window = **it;
    if (window.site != site || window.promised) continue;
    if (!window.ready) {
      window.promised = std::move(done);
      return;
    }
    // Copied and unlisted before done runs, since erase destroys the Window. The context's count
    // stays as it is, because the window only changes hands.
    KeptWindow kept = window.kept;
    windows_.erase(it);
    if (!done(kept)) giveBack(kept, true);
    return;
  }
  done(std::nullopt);
}

std::string SiteWindows::contextFor(const std::string& site) const {
  for (const auto& [id, context] : contexts_)
    if (context.site == site && !context.retired) return id;
  return {};
}

void SiteWindows::adopt(const std::string& site, const std::string& contextId) {
  // The count starts at 1, for the window of the page that made the context; windowBegun() counts
  // the further ones.
  contexts_[contextId] = Context{contextId, site, 1, false};
  tellWaiting(site, contextId);
}

void SiteWindows::making(const std::string& site) {
  awaiting_[site];
}

void SiteWindows::whenMade(const std::string& site, Made made) {
  awaiting_[site].push_back(std::move(made));
}

void SiteWindows::notMade(const std::string& site) {
  tellWaiting(site, "");
}

void SiteWindows::tellWaiting(const std::string& site, const std::string& contextId) {
  // Taken out of the map first, so isMaking() is already false when the callbacks run, and one
  // that calls whenMade() again starts a new list instead of growing the one being walked.
  auto waiting = awaiting_.extract(site);
  if (waiting)
    for (Made& made : waiting.mapped()) made(contextId);
}

void SiteWindows::windowBegun(const std::string& contextId) {
  if (Context* context = contextOf(contextId)) ++context->windows;
}

void SiteWindows::giveBack(const KeptWindow& window, bool keep) {
  Context* context = contextOf(window.contextId);
  if (!context) return;  // of a browser that has gone
  // A window without a session cannot be sent the reset commands, so it is closed. With no wanted_
  // set, windows are kept whether or not a page waits.
  if (!keep || window.sessionId.empty() || context->retired ||
      (wanted_ && !wanted_(context->site))) {
    closeWindow(window);
    return;
  }
  auto& kept = windows_.emplace_back(std::make_unique<Window>());
  kept->kept = window;
  kept->site = context->site;
  browser_.registerSession(window.sessionId, this);
  reset(*kept);
}

void SiteWindows::retire(const std::string& contextId) {
  Context* context = contextOf(contextId);
  if (!context) return;
  context->retired = true;
  for (auto it = windows_.begin(); it != windows_.end();) {
    auto next = std::next(it);
    // A window still being reset is left to resetDone(), which finds its context retired and
    // closes it.
    if ((*it)->kept.contextId == contextId && (*it)->ready) close(it);
    it = next;
  }
}

void SiteWindows::retireAll() {
  // The ids are copied because retire() may erase contexts from the map.
  std::vector<std::string> ids;
  for (const auto& [id, context] : contexts_) ids.push_back(id);
  for (const std::string& id : ids) retire(id);
}

void SiteWindows::closeUnwanted() {
  if (!wanted_) return;
  for (auto it = windows_.begin(); it != windows_.end();) {
    auto next = std::next(it);
    if ((*it)->ready && !wanted_((*it)->site)) close(it);
    it = next;
  }
}

void SiteWindows::forget() {
  // Nothing is sent and no waiting callback is run. A page that gives its window back later finds
  // no context, and giveBack() returns.
  windows_.clear();
  contexts_.clear();
  awaiting_.clear();
}

// ---- resetting -----------------------------------------------------------------

void SiteWindows::reset(Window& window) {
  Session session(browser_, window.kept.sessionId);
  Window* self = &window;
  auto failed = [this, self] { resetDone(self, false); };
  window.deadline = Timer(RESET_SECONDS, window.life.guard(failed));
  // A page that never had a document of its own leaves its script: one is
  // enough.
  removeClearScript(session, window.kept.clearScript);
  // The history keeps only the page being left (the next one's back entry,
  // as about:blank is a new window's).
  session.send("Page.resetNavigationHistory", Json::object());
  // Only this last reply ends the reset. Without the script the next page could see the previous
  // one's session storage, so an error or a missing identifier counts as failure.
  session.send("Page.addScriptToEvaluateOnNewDocument", {{"source", NEXT_PAGE_STARTS_CLEAR}},
               window.life.guard([this, self](const Json& added, const Json* error) {
                 self->kept.clearScript = textField(added, "identifier");
                 resetDone(self, !error && !self->kept.clearScript.empty());
               }));
}

void SiteWindows::resetDone(Window* window, bool ok) {
  auto it = find(window);
  if (it == windows_.end()) return;
  window->deadline.cancel();
  window->life.renew();
  Context* context = contextOf(window->kept.contextId);
  Taken promised = std::move(window->promised);
  // A moved-from std::function is left in an unspecified state, and take() and hasWindowFor() test
  // this one for emptiness.
  window->promised = nullptr;
  if (!ok || !context || context->retired) {
    close(it);
    if (promised) promised(std::nullopt);
    return;
  }
  window->ready = true;
  if (promised) {
    KeptWindow kept = window->kept;
    windows_.erase(it);
    if (!promised(kept)) giveBack(kept, true);
    return;
  }
  // The site's queue may have emptied during the reset, and closeUnwanted() passes over windows
  // that are not ready.
  if (wanted_ && !wanted_(window->site)) close(it);
}

void SiteWindows::close(Windows::iterator window) {
  KeptWindow kept = (*window)->kept;
  windows_.erase(window);
  closeWindow(kept);
}

void SiteWindows::closeWindow(const KeptWindow& window) {
  Context* context = contextOf(window.contextId);
  if (!window.sessionId.empty()) browser_.unregisterSession(window.sessionId);
  if (!context) return;
  // With one window from adopt() and one from windowBegun() the count is 2: the first to close
  // leaves 1 and only its tab goes, the second leaves 0 and the context goes.
  if (--context->windows <= 0) {
    // Closes its windows with it.
    browser_.send("Target.disposeBrowserContext", {{"browserContextId", context->id}});
    contexts_.erase(context->id);
  } else if (!window.targetId.empty()) {
    browser_.send("Target.closeTarget", {{"targetId", window.targetId}});
  }
}

SiteWindows::Windows::iterator SiteWindows::find(const Window* window) {
  return std::find_if(windows_.begin(), windows_.end(),
                      [window](const auto& kept) { return kept.get() == window; });
}

SiteWindows::Context* SiteWindows::contextOf(const std::string& contextId) {
  auto it = contexts_.find(contextId);
  return it == contexts_.end() ? nullptr : &it->second;
}

// ---- what the windows being reset hear -------------------------------------------

void SiteWindows::handleEvent(const std::string& method, const Json& params,
                              const Session& session) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& window) {
    return window->kept.sessionId == session.id();
  });
  if (method == "Page.javascriptDialogOpening") {
    // Leaving is what is wanted (a page asking before it is left).
    session.send("Page.handleJavaScriptDialog", {{"accept", true}});
  } else if (method == "Target.attachedToTarget") {
    // A frame or worker of the page being left: it is not followed.
    session.send("Target.detachFromTarget", {{"sessionId", textField(params, "sessionId")}});
  } else if (method == "Inspector.targetCrashed" && it != windows_.end()) {
    resetDone(it->get(), false);
  } else if (method == "Page.frameNavigated" && it != windows_.end()) {
    // The page being left went on by itself (a timer, a refresh) while its
    // window waited: to another site, it has left that site's state in the
    // context.
    const Json& frame = objectField(params, "frame");
    // Only the main frame's site counts; an embedded frame may belong to another.
    if (frame.contains("parentId")) return;
    std::optional<std::string> now = urlSharingSite(textField(frame, "securityOrigin"));
    if (now != (*it)->site) retire((*it)->kept.contextId);
  }
}

void SiteWindows::handleAuthRequired(const std::string& requestId, const std::string&,
                                     const Session& pausedIn) {
  browser_.cancelAuth(requestId, pausedIn);
}

}  // namespace platform::chromium

// When one page attempt counts as loaded. Every frame has stopped; then the
// site icon is looked up and, when requests are still in flight, the
// network is given LATE_CONTENT_SECONDS to go quiet ("settling"). Once the
// network is quiet the page has loaded and gives up its loading slot; it
// settles when its icon is there too, or ICON_GRACE_SECONDS later without
// it: a slow icon host holds up neither the page's capture nor another
// page. An icon that comes after that (within the lookup's own bound) is
// told on its own, so the page is composed again with it. One deadline
// covers opening, loading and settling: when it passes while settling the
// attempt settles with what it has, before that it has timed out. A
// navigation that begins while settling (a reload, a script redirect) takes
// the finish over: the attempt settles when that one stops.
#pragma once

#include <functional>
#include <memory>

#include "platform/system/lifeline.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/favicon_loader.h"
#include "platform/web/chromium/network_quiet.h"

namespace platform::chromium {

// How long after its load a page's late requests are waited for, at most.
inline constexpr double LATE_CONTENT_SECONDS = 3;
// How long a loaded page waits for its site icon before it is captured
// without one: most icons come within it, so most pages are composed once.
inline constexpr double ICON_GRACE_SECONDS = 1;

class LoadWatcher {
 public:
  struct Events {
    // Settled; icon is null without one (or while it is still on its way).
    // May close the page.
    std::function<void(SharedImage icon)> settled;
    // The deadline passed before the frames stopped.
    std::function<void()> timedOut;
    // Loaded (the network quiet): the page's loading slot may go to another,
    // before it has settled. Must not close the page.
    std::function<void()> loaded = [] {};
    // The lookup that was still under way when the attempt settled has
    // ended: with the icon, or null without one. May close the page.
    std::function<void(SharedImage icon)> lateIcon = [](SharedImage) {};
  };
  // Starts the site icon's lookup; done follows once, unless the returned
  // loader is destroyed first.
  using IconLookup = std::function<std::unique_ptr<FaviconLoader>(FaviconLoader::Done done)>;

  // Arms the deadline.
  LoadWatcher(double timeoutSeconds, Events events);
  LoadWatcher(const LoadWatcher&) = delete;
  LoadWatcher& operator=(const LoadWatcher&) = delete;

  // Every frame has stopped: settles, through lookup when an icon is wanted
  // (an empty lookup needs none) and once network (when given) is quiet.
  // Nothing happens once settled or failed.
  void framesStopped(const IconLookup& lookup, NetworkQuiet* network);
  // A frame began loading: an icon lookup and a wait under way are dropped.
  void navigationBegan();
  // The main frame failed: the attempt never settles. keepDeadline leaves
  // the deadline armed.
  void failed(bool keepDeadline);
  // Nothing more is told (the page closes or its browser went).
  void stop();

  bool settling() const { return settling_; }
  // Whether loaded was told (it is not when the deadline settled the attempt).
  bool toldLoaded() const { return loadedTold_; }
  // Whether the attempt settled while its icon lookup goes on.
  bool iconPending() const { return settled_ && iconPending_; }
  // Whether the page has loaded and its icon lookup goes on (before or
  // after it settled).
  bool loadedWithIconPending() const { return loadedTold_ && iconPending_ && !failed_; }
  // Whether the attempt settled; it stays so when a later navigation fails.
  bool settled() const { return settled_; }
  bool hasFailed() const { return failed_; }
  // Seconds left of LATE_CONTENT_SECONDS since the frames last stopped (0
  // before they have).
  double lateContentSecondsLeft() const;

 private:
  void iconArrived(SharedImage icon);
  void quietReached();
  void settleWhenDone();
  void finish();
  void onDeadline();
  // The attempt ends while a late icon is on its way: it is not waited for.
  void dropLateIcon();

  Events events_;
  bool settling_ = false, settled_ = false, failed_ = false;
  bool iconPending_ = false, quietPending_ = false;
  SharedImage icon_;
  double stoppedAt_ = 0;
  NetworkQuiet* network_ = nullptr;
  bool loadedTold_ = false;
  Timer deadline_, lateContent_, iconGrace_;
  std::unique_ptr<FaviconLoader> favicon_;
  Lifeline life_;
};

}  // namespace platform::chromium

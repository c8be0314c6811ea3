// When one page attempt counts as loaded. Every frame has stopped; then the
// site icon is looked up ("settling"), and once it is there (or not to be
// had) the attempt has settled. One deadline covers opening, loading and
// settling: when it passes while the icon is still looked up the attempt
// settles without one, before that it has timed out. A navigation that
// begins while settling (a reload, a script redirect) takes the finish
// over: the attempt settles when that one stops.
#pragma once

#include <functional>
#include <memory>

#include "platform/system/lifeline.h"
#include "platform/system/run_loop.h"
#include "platform/web/chromium/favicon_loader.h"

namespace platform::chromium {

class LoadWatcher {
 public:
  struct Events {
    // Loaded; icon is null without one. May close the page.
    std::function<void(SharedImage icon)> settled;
    // The deadline passed before the frames stopped.
    std::function<void()> timedOut;
  };
  // Starts the site icon's lookup; done follows once, unless the returned
  // loader is destroyed first.
  using IconLookup = std::function<std::unique_ptr<FaviconLoader>(FaviconLoader::Done done)>;

  // Arms the deadline.
  LoadWatcher(double timeoutSeconds, Events events);
  LoadWatcher(const LoadWatcher&) = delete;
  LoadWatcher& operator=(const LoadWatcher&) = delete;

  // Every frame has stopped: settles, through lookup when an icon is wanted
  // (an empty lookup settles at once). Nothing happens once settled or failed.
  void framesStopped(const IconLookup& lookup);
  // A frame began loading: an icon lookup under way is dropped.
  void navigationBegan();
  // The main frame failed: the attempt never settles. keepDeadline leaves
  // the deadline armed.
  void failed(bool keepDeadline);
  // Nothing more is told (the page closes or its browser went).
  void stop();

  bool settling() const { return settling_; }
  // Whether the attempt settled; it stays so when a later navigation fails.
  bool settled() const { return settled_; }
  bool hasFailed() const { return failed_; }

 private:
  void finish(SharedImage icon);
  void onDeadline();

  Events events_;
  bool settling_ = false, settled_ = false, failed_ = false;
  Timer deadline_;
  std::unique_ptr<FaviconLoader> favicon_;
  Lifeline life_;
};

}  // namespace platform::chromium

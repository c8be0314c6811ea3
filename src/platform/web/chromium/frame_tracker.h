// The frames of one page attempt, followed from the browser's frame events:
// which frames belong to the page (so credential requests can be routed to
// it), which of them are loading, and the origin of the main frame's
// document. It only keeps count; the page decides what a change means.
#pragma once

#include <set>
#include <string>

#include "platform/web/chromium/devtools_connection.h"

namespace platform::chromium {

class FrameTracker {
 public:
  // The main frame, once the page's target is known (a page's main frame
  // bears its target's id).
  void setMainFrame(const std::string& frameId);

  const std::string& mainFrameId() const { return mainFrameId_; }
  // The security origin of the main frame's current document ("" before the
  // first one, or for an opaque one the browser names so).
  const std::string& mainOrigin() const { return mainOrigin_; }
  bool owns(const std::string& frameId) const;

  // What a frame event changed.
  enum class Change {
    None,
    MainStarted,      // the main frame began a new document
    FrameStarted,     // another frame began loading
    FrameStopped,     // a frame other than the main one stopped; others still load
    AllStopped,       // the main frame and every frame have stopped
    LoadingFrameGone  // a frame that was loading went away
  };
  // Page.frameStartedLoading, frameStoppedLoading, frameAttached,
  // frameNavigated and frameDetached; other events change nothing.
  Change handlePageEvent(const std::string& method, const Json& params);
  // An out-of-process frame attached as a child session, or one that left.
  void addFrame(const std::string& frameId);
  Change frameGone(const std::string& frameId);

  bool mainStopped() const { return mainStopped_; }
  // Whether the main frame has shown a document of the page (or moved
  // within one): a load the browser stopped with nothing shown has not.
  bool mainCommitted() const { return mainCommitted_; }
  bool allStopped() const { return mainStopped_ && loading_.empty(); }
  bool anyLoading() const { return !loading_.empty(); }

 private:
  Change started(const std::string& frameId);
  Change stopped(const std::string& frameId);

  std::string mainFrameId_, mainOrigin_;
  std::set<std::string> known_, loading_;
  bool mainStopped_ = false, mainCommitted_ = false;
};

}  // namespace platform::chromium

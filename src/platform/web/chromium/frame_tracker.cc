/*
 * Keeps two sets of frame ids, those known to the page and those now loading, and turns each
 * browser event into one Change for the caller. An id enters loading_ on a start and leaves it on
 * a stop or a detach. known_ only grows, so owns() still answers true for a frame that has left.
 */
#include "platform/web/chromium/frame_tracker.h"

#include "platform/web/chromium/json_fields.h"

namespace platform::chromium {

void FrameTracker::setMainFrame(const std::string& frameId) {
  mainFrameId_ = frameId;
  addFrame(frameId);
}

bool FrameTracker::owns(const std::string& frameId) const {
  return !frameId.empty() && known_.count(frameId) > 0;
}

void FrameTracker::addFrame(const std::string& frameId) {
  if (!frameId.empty()) known_.insert(frameId);
}

// When the last loading frame goes away the answer is LoadingFrameGone, not AllStopped, so the
// caller has to ask allStopped() itself.
FrameTracker::Change FrameTracker::frameGone(const std::string& frameId) {
  return loading_.erase(frameId) ? Change::LoadingFrameGone : Change::None;
}

FrameTracker::Change FrameTracker::handlePageEvent(const std::string& method, const Json& params) {
  if (method == "Page.frameStartedLoading") return started(textField(params, "frameId"));
  if (method == "Page.frameStoppedLoading") return stopped(textField(params, "frameId"));
  if (method == "Page.frameAttached") {
    addFrame(textField(params, "frameId"));
  } else if (method == "Page.frameNavigated") {
    const Json& frame = objectField(params, "frame");
    addFrame(textField(frame, "id"));
    if (textField(frame, "id") == mainFrameId_) {
      mainOrigin_ = textField(frame, "securityOrigin");
      mainCommitted_ = true;
    }
  } else if (method == "Page.navigatedWithinDocument") {
    if (textField(params, "frameId") == mainFrameId_) mainCommitted_ = true;
  } else if (method == "Page.frameDetached") {
    return frameGone(textField(params, "frameId"));
  }
  return Change::None;
}

FrameTracker::Change FrameTracker::started(const std::string& frameId) {
  if (frameId.empty()) return Change::None;
  known_.insert(frameId);
  loading_.insert(frameId);
  if (frameId != mainFrameId_) return Change::FrameStarted;
  // Takes back an earlier stop: allStopped() stays false until the main frame stops again, even
  // with no other frame loading.
  mainStopped_ = false;
  return Change::MainStarted;
}

FrameTracker::Change FrameTracker::stopped(const std::string& frameId) {
  // A stop without a start of ours is the replayed state of about:blank.
  if (!loading_.erase(frameId)) return Change::None;
  // Remembered because the main frame may stop first: with a child still loading this call gives
  // None, and the child's own stop later gives AllStopped.
  if (frameId == mainFrameId_) mainStopped_ = true;
  if (allStopped()) return Change::AllStopped;
  return frameId == mainFrameId_ ? Change::None : Change::FrameStopped;
}

}  // namespace platform::chromium

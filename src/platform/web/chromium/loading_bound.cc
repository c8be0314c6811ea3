#include "platform/web/chromium/loading_bound.h"

#include <algorithm>

namespace platform::chromium {

LoadingBound::LoadingBound(size_t least, size_t most)
    : least_(std::max<size_t>(1, std::min(least, most))),
      most_(std::max<size_t>(1, most)),
      current_(least_) {}

void LoadingBound::observe(double idleShare, bool pagesWaited) {
  // Growing doubles, so that pages that wait for the network reach the
  // most within a few looks; shrinking goes a page at a time, as the cores
  // being busy for one look may be a page's capture.
  if (pagesWaited && idleShare >= GROW_IDLE_SHARE)
    current_ = std::min(most_, current_ * 2);
  else if (idleShare < SHRINK_IDLE_SHARE && current_ > least_)
    --current_;
}

}  // namespace platform::chromium

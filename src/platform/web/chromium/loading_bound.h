// How many pages the run's own browsers load at once on a machine with few
// cores. A page from a server nearby is all work for the cores; a page from
// the internet mostly waits for the network. On few cores, pages past one a
// core only add renderers (a window each) that the cores have no time for,
// while pages that wait need many loading at once to keep the cores busy.
// So the bound starts at one page a core and grows, up to the most, while
// pages wait for a slot and the cores stay idle; it shrinks again, down to
// one a core, when they are busy all along (bench/journal.md, "Pages
// loading by how busy the cores are").
#pragma once

#include <cstddef>

namespace platform::chromium {

class LoadingBound {
 public:
  // Share of idle time above which a bound that held pages back grows,
  // and below which one above the least shrinks.
  static constexpr double GROW_IDLE_SHARE = 0.25;
  static constexpr double SHRINK_IDLE_SHARE = 0.1;

  explicit LoadingBound(size_t least = 1, size_t most = 1);
  size_t current() const { return current_; }
  bool adapts() const { return least_ < most_; }
  // One look at the cores: the share of their time idle since the last
  // look, and whether pages waited for a loading slot meanwhile.
  void observe(double idleShare, bool pagesWaited);

 private:
  size_t least_, most_, current_;
};

}  // namespace platform::chromium

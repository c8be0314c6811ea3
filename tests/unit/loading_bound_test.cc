// The loading bound on few cores: it grows while pages wait and the cores
// idle (pages waiting for the network), stays while the cores are busy
// (pages from nearby), and comes back down when they are busy again.
#include <gtest/gtest.h>

#include <vector>

#include "platform/web/chromium/loading_bound.h"

using platform::chromium::LoadingBound;

TEST(LoadingBound, FollowsHowBusyTheCoresAreBetweenOneACoreAndTheMost) {
  struct Look {
    double idle;
    bool waited;
    size_t then;
  };
  struct Case {
    const char* what;
    size_t least, most;
    std::vector<Look> looks;
  } cases[] = {
      {"busy cores keep one page a core", 2, 8, {{0.05, true, 2}, {0.15, true, 2}, {0.0, true, 2}}},
      {"idle cores with pages waiting double it up to the most",
       2,
       8,
       {{0.6, true, 4}, {0.5, true, 8}, {0.9, true, 8}}},
      {"idle cores without pages waiting leave it", 2, 8, {{0.9, false, 2}, {0.9, false, 2}}},
      {"busy again: down a page a look, not below one a core",
       2,
       8,
       {{0.6, true, 4},
        {0.6, true, 8},
        {0.02, true, 7},
        {0.05, false, 6},
        {0.2, true, 6},
        {0.0, true, 5},
        {0.0, true, 4},
        {0.0, true, 3},
        {0.0, true, 2},
        {0.0, true, 2}}},
      {"from one core", 1, 8, {{0.3, true, 2}, {0.3, true, 4}}},
      {"as many cores as pages: fixed", 8, 8, {{0.9, true, 8}, {0.0, true, 8}}},
  };
  for (const Case& c : cases) {
    LoadingBound bound(c.least, c.most);
    EXPECT_EQ(bound.current(), c.least) << c.what;
    EXPECT_EQ(bound.adapts(), c.least < c.most) << c.what;
    size_t step = 0;
    for (const Look& look : c.looks) {
      bound.observe(look.idle, look.waited);
      EXPECT_EQ(bound.current(), look.then) << c.what << ", look " << ++step;
    }
  }
}

#include <gtest/gtest.h>

#include "platform/system/run_loop.h"

TEST(RunLoop, SliceReportsNothingToRunAndFiresTimers) {
  EXPECT_FALSE(platform::runMainLoopSlice(0.2));
  int fired = 0;
  platform::Timer a(0.0, [&] { ++fired; });
  platform::Timer b(0.01, [&] { ++fired; });
  platform::Timer cancelled(0.0, [&] { fired += 100; });
  cancelled.cancel();
  while (platform::runMainLoopSlice(0.2)) {
  }
  EXPECT_EQ(fired, 2);
  EXPECT_FALSE(a.pending());
}

// Delays of any length the -d option takes wait at least that long: a
// millisecond count would wrap above 49.7 days and fire at once.
TEST(RunLoop, LongTimersDoNotWrapAround) {
  bool fired = false;
  platform::Timer longest(2147483647.0, [&] { fired = true; });
  platform::Timer wrapping(4294968.0, [&] { fired = true; });
  platform::Timer soon(0.05, [] {});
  while (soon.pending()) platform::runMainLoopSlice(0.2);
  platform::runMainLoopSlice(0.05);
  EXPECT_FALSE(fired);
  EXPECT_TRUE(longest.pending());
  EXPECT_TRUE(wrapping.pending());
}

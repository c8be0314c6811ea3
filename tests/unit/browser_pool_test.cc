// How many browsers a run starts on a machine of its own, by the cores it
// may use and the memory available.
#include <gtest/gtest.h>

#include "platform/web/web_engine.h"

TEST(BrowserPool, SizedByCoresAndMemory) {
  constexpr uint64_t GiB = 1ull << 30;
  struct Case {
    unsigned cores;
    uint64_t memory;
    size_t browsers;
  } cases[] = {
      {1, 16 * GiB, 1},
      {2, 16 * GiB, 1},
      {4, 16 * GiB, 1},
      {7, 16 * GiB, 1},
      {8, 16 * GiB, 2},
      {11, 16 * GiB, 2},
      {12, 16 * GiB, 3},
      {64, 64 * GiB, 3},
      // Memory bounds it; unknown memory does not.
      {12, 5 * GiB, 2},
      {12, 3 * GiB, 1},
      {8, 3 * GiB, 1},
      {15, 0, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::browserPoolSizeFor(c.cores, c.memory), c.browsers)
        << c.cores << " cores, " << c.memory / GiB << " GiB";
}

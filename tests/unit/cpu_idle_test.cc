// The cores' idle time as /proc/stat tells it: only the cores named count,
// waiting for input and output is idle, and a core that is not there makes
// the reading absent rather than a share of fewer cores.
#include <gtest/gtest.h>

#include "platform/system/cpu_idle.h"

namespace {

const char* const PROC_STAT =
    "cpu  1000 10 300 5000 100 0 20 0 0 0\n"
    "cpu0 100 1 30 500 10 0 2 0 0 0\n"
    "cpu1 200 2 60 1000 20 0 4 1 0 0\n"
    "cpu10 400 4 120 2000 40 0 8 0 7 0\n"
    "intr 12345 0 1\n"
    "ctxt 999\n";

}  // namespace

TEST(CpuIdle, SumsTheNamedCores) {
  struct Case {
    std::vector<unsigned> cores;
    std::optional<platform::CoreTimes> times;
  } cases[] = {
      {{0}, platform::CoreTimes{510, 643}},
      {{0, 1}, platform::CoreTimes{1530, 1930}},
      {{10}, platform::CoreTimes{2040, 2572}},  // not cpu1's line, and guest time not twice
      {{0, 3}, std::nullopt},                   // cpu3 is not there
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<platform::CoreTimes> got = platform::coreTimesFrom(PROC_STAT, c.cores);
    ASSERT_EQ(got.has_value(), c.times.has_value()) << c.cores.size();
    if (got) {
      EXPECT_EQ(got->idle, c.times->idle);
      EXPECT_EQ(got->total, c.times->total);
    }
  }
  EXPECT_FALSE(platform::coreTimesFrom("cpu0 1 2\n", {0}));  // a line cut short
}

// The meter on this machine: a share between 0 and 1, or nothing yet.
TEST(CpuIdle, TheMeterGivesAShare) {
  platform::CpuIdleMeter meter;
  for (int look = 0; look < 3; ++look)
    if (std::optional<double> share = meter.idleShareSinceLastLook()) {
      EXPECT_GE(*share, 0.0);
      EXPECT_LE(*share, 1.0);
    }
}

// How idle the cores this process may run on were between two looks, from
// the kernel's per-core counters in /proc/stat. Whatever else runs on those
// cores counts as busy too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Time the given cores spent, in the kernel's ticks: idle (waiting for
// input and output included) and in all.
struct CoreTimes {
  uint64_t idle = 0, total = 0;
};

// The sum over the cores named from the text of /proc/stat; absent when a
// core is not in it.
std::optional<CoreTimes> coreTimesFrom(const std::string& procStat,
                                       const std::vector<unsigned>& cores);

class CpuIdleMeter {
 public:
  CpuIdleMeter();
  // The share (0 to 1) of the cores' time spent idle since the last look,
  // or since the meter was made; absent when it cannot be read or no tick
  // has passed.
  std::optional<double> idleShareSinceLastLook();

 private:
  std::optional<CoreTimes> read() const;
  std::vector<unsigned> cores_;
  std::optional<CoreTimes> last_;
};

}  // namespace platform

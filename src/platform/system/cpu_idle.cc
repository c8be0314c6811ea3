/*
 * Adds up the kernel's running tick counters over a set of cores and turns the difference between
 * two such sums into an idle share. The constructor takes the cores from the process's affinity
 * mask and makes the first reading. Each later look compares its reading with the stored one and
 * replaces it, even by a failed reading, after which the next look has no share either.
 */
#include "platform/system/cpu_idle.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform {

std::optional<CoreTimes> coreTimesFrom(const std::string& procStat,
                                       const std::vector<unsigned>& cores) {
  CoreTimes sum;
  size_t found = 0;
  std::istringstream lines(procStat);
  for (std::string line; std::getline(lines, line);) {
    // "cpuN user nice system idle iowait irq softirq steal guest guest_nice";
    // guest time is counted in user time already.
    if (line.rfind("cpu", 0) != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
    std::istringstream fields(line.substr(3));
    unsigned core = 0;
    fields >> core;
    if (std::find(cores.begin(), cores.end(), core) == cores.end()) continue;
    uint64_t value[8] = {};
    for (uint64_t& v : value) fields >> v;
    // Fewer than eight counters on a line fail the whole reading.
    if (!fields) return std::nullopt;
    sum.idle += value[3] + value[4];
    for (uint64_t v : value) sum.total += v;
    ++found;
  }
  if (found != cores.size() || cores.empty()) return std::nullopt;
  return sum;
}

CpuIdleMeter::CpuIdleMeter() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (unsigned core = 0; core < CPU_SETSIZE; ++core)
      if (CPU_ISSET(core, &set)) cores_.push_back(core);
  last_ = read();
}

std::optional<CoreTimes> CpuIdleMeter::read() const {
  std::ifstream file("/proc/stat");
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return coreTimesFrom(text.str(), cores_);
}

std::optional<double> CpuIdleMeter::idleShareSinceLastLook() {
  std::optional<CoreTimes> now = read();
  std::optional<CoreTimes> before = last_;
  last_ = now;
  // From idle 100 of 400 ticks to idle 160 of 480, the share is 60 / 80 = 0.75.
  if (!now || !before || now->total <= before->total || now->idle < before->idle)
    return std::nullopt;
  return static_cast<double>(now->idle - before->idle) /
         static_cast<double>(now->total - before->total);
}

}  // namespace platform

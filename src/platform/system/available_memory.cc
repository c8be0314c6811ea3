/*
 * Scans /proc/meminfo line by line until the MemAvailable entry parses, then turns its kilobytes
 * into bytes: 2048 kB comes back as 2097152.
 */
#include "platform/system/available_memory.h"

#include <cstdio>
#include <cstring>

namespace platform {

uint64_t availableMemory() {
  FILE* meminfo = std::fopen("/proc/meminfo", "re");
  if (!meminfo) return 0;
  char line[256];
  unsigned long long kilobytes = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, meminfo))
    found = std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1;
  std::fclose(meminfo);
  return found ? kilobytes * 1024 : 0;
}

}  // namespace platform

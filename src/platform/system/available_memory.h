// The memory the machine has available (MemAvailable of /proc/meminfo).
#pragma once

#include <cstdint>

namespace platform {

// In bytes; 0 when unknown.
uint64_t availableMemory();

}  // namespace platform

/*
 * Reads a count from the environment within a given range.
 */
#include "base/count_setting.h"

#include <cstdlib>

namespace base {

size_t countFromEnvironment(const char* name, size_t fallback, size_t most) {
  if (const char* text = std::getenv(name)) {
    long value = std::strtol(text, nullptr, 10);
    // The sign is tested first: a negative value cast to size_t would become huge.
    if (value > 0 && static_cast<size_t>(value) <= most) return static_cast<size_t>(value);
  }
  return fallback;
}

}  // namespace base

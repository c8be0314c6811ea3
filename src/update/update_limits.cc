/*
 * Writes a byte count in the largest unit that divides it exactly, never rounding: 4194304 gives
 * "4 MiB", but 4194305 gives "4194305 bytes".
 */
#include "update/update_limits.h"

#include <cstdio>

namespace update {

std::string sizeText(uint64_t bytes) {
  char text[64];
  if (bytes >= (1ull << 30) && bytes % (1ull << 30) == 0)
    std::snprintf(text, sizeof text, "%llu GiB", static_cast<unsigned long long>(bytes >> 30));
  else if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0)
    std::snprintf(text, sizeof text, "%llu MiB", static_cast<unsigned long long>(bytes >> 20));
  else
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  return text;
}

}  // namespace update

/*
 * Builds the string from the length readlink returns, because readlink puts no terminating zero
 * after the path.
 */
#include "platform/system/executable_path.h"

#include <limits.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string executablePath() {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), PATH_MAX);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace platform

/*
 * Repeats write from where the last one stopped until nothing is left; an empty buffer succeeds
 * without a call.
 */
#include "base/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace base {

bool writeAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace base

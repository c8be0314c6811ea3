// Writing a whole buffer to a file descriptor.
#pragma once

#include <string_view>

namespace base {

// Writes all the bytes to the descriptor, going on after short writes and
// interruptions; false when a write fails (errno tells why).
bool writeAll(int fd, std::string_view bytes);

}  // namespace base

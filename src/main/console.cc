#include "main/console.h"

#include <unistd.h>
#include <cerrno>

bool arg_verbose = false;

void writeConsole(int fd, std::string_view text) {
  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed stream: the message is dropped
    data += n;
    left -= static_cast<size_t>(n);
  }
}

void Print(const std::optional<std::string>& text) {
  if (text) writeConsole(1, *text);
}

#include "main/console.h"

#include "platform/file_system.h"

bool arg_verbose = false;

void writeConsole(int fd, std::string_view text) {
  platform::writeAll(fd, text);  // a closed stream: the message is dropped
}

void Print(const std::optional<std::string>& text) {
  if (text) writeConsole(1, *text);
}

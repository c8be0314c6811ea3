/*
 * Writes each message straight to its descriptor, hiding the registered status line around writes
 * to a terminal.
 */
#include "base/console.h"

#include <unistd.h>

#include "base/write_all.h"

bool arg_verbose = false;

namespace {
// Not owned: whoever sets a line must clear it before destroying it.
ConsoleStatusLine* statusLine = nullptr;
}

void setConsoleStatusLine(ConsoleStatusLine* line) {
  statusLine = line;
}

void writeConsole(int fd, std::string_view text) {
  bool aroundLine = statusLine && ::isatty(fd);
  if (aroundLine) statusLine->hide();
  base::writeAll(fd, text);  // a closed stream: the message is dropped
  if (aroundLine) statusLine->show();
}

void Print(const std::optional<std::string>& text) {
  if (text) writeConsole(1, *text);
}

// Console output used by every mode. Each call formats its message and writes
// it to fd 1 or 2 at once, in one piece, before returning: nothing is buffered,
// so prompts without a line end are visible before input is read.
#pragma once

#include <optional>
#include <string>

#include "base/format.h"

// Set by -v; VerbosePrintf prints only while it is true.
extern bool arg_verbose;

// The encoding of every console write.
inline constexpr const char* outputStrEncoding = "UTF-8";

// A line kept at the bottom of a terminal (the run's progress): the console
// takes it away before each message written to a terminal and puts it back
// after, so messages read exactly as without it.
class ConsoleStatusLine {
 public:
  virtual ~ConsoleStatusLine() = default;
  virtual void hide() = 0;
  virtual void show() = 0;
};
// Sets the line (nullptr: none).
void setConsoleStatusLine(ConsoleStatusLine* line);

// Writes the bytes to the file descriptor, ignoring failures.
void writeConsole(int fd, std::string_view text);

// Writes text unchanged ("%" included) to standard output; absent writes nothing.
void Print(const std::optional<std::string>& text);

template <typename... Args>
void Printf(std::string_view format, const Args&... args) {
  writeConsole(1, formatString(format, {FormatArg(args)...}));
}

template <typename... Args>
void PrintfErr(std::string_view format, const Args&... args) {
  writeConsole(2, formatString(format, {FormatArg(args)...}));
}

// Like Printf, but only while arg_verbose is true; otherwise nothing at all is
// done, not even the formatting.
template <typename... Args>
void VerbosePrintf(std::string_view format, const Args&... args) {
  if (!arg_verbose) return;
  writeConsole(1, formatString(format, {FormatArg(args)...}));
}

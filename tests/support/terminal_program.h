// A program run on a pseudo-terminal of its own (standard input, output and
// error all the terminal), for tests of what a user sees in a terminal: the
// transcript holds every byte written, control sequences included.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class TerminalProgram {
 public:
  TerminalProgram(const std::vector<std::string>& argv,
                  const std::map<std::string, std::optional<std::string>>& env);
  TerminalProgram(const TerminalProgram&) = delete;
  TerminalProgram& operator=(const TerminalProgram&) = delete;
  ~TerminalProgram();  // kills what is left of it

  // Reads until the transcript holds text (true) or the time limit passes.
  bool waitForText(const std::string& text, double seconds);
  // Reads until the program ends (or the time limit passes); its exit status
  // (-1 when killed).
  int wait(double seconds);
  const std::string& transcript() const { return transcript_; }

 private:
  // Reads what is there within the time; false once the terminal is closed.
  bool readSome(double seconds);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string transcript_;
};

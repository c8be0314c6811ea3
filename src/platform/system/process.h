// Running a program directly (no shell) and waiting for its exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProcessOptions {
  std::string workingDirectory;  // empty = ours
  std::string stdoutPath;        // when set, standard output is written there (created or emptied)
  // With stdoutPath: at most this many bytes are written there; a program
  // that prints more is killed (0: no limit).
  uint64_t stdoutLimitBytes = 0;
  std::string stderrPath;      // when set, standard error is written there (created or emptied)
  bool stdinFromNull = false;  // standard input reads nothing (no questions answered)
  bool discardOutput = false;  // standard output and error to /dev/null
  std::vector<std::string> extraEnvironment;  // "NAME=value" entries added for the child
};

struct ProcessResult {
  bool started = false;              // false when the program could not be run at all
  bool signaled = false;             // ended by a signal
  int exitStatus = -1;               // valid when started and not signaled
  bool outputLimitExceeded = false;  // killed for printing more than stdoutLimitBytes
  std::string failure;               // why it did not start

  bool succeeded() const { return started && !signaled && exitStatus == 0; }
};

// Runs argv[0] (searched on PATH when it has no "/") with the arguments,
// inheriting our standard streams unless told otherwise, and waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace platform

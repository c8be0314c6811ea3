// Starting a program: the one place the tool makes a process. The child gets
// the descriptors of its map and no others (ours are all close-on-exec), a
// copy of our environment with the edits asked for, SIGPIPE at its default
// (we ignore it: a closed output must not end a run; the programs we run
// behave as from a shell), and when asked a process group of its own and a
// signal when we end.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {

struct SpawnRequest {
  // The program and its arguments; argv[0] is looked up on PATH when it has
  // no "/", unless file names the program to run.
  std::vector<std::string> argv;
  std::string file;
  // {the child's descriptor number, ours}: ours is there under that number.
  // The standard streams not named stay ours.
  std::vector<std::pair<int, int>> descriptors;
  std::vector<std::string> setEnvironment;    // "NAME=value", replacing what we have
  std::vector<std::string> unsetEnvironment;  // "NAME"
  std::string workingDirectory;               // "" for ours
  bool ownProcessGroup = false;               // its group then has its process id
  int signalWhenWeEnd = 0;                    // sent to it when we end, however we end
};

// The child's process id, or -1 with the reason (no such program, or it
// could not be started). Whoever gets an id waits for the process.
pid_t spawnProcess(const SpawnRequest& request, std::string* reason);

}  // namespace platform

// Runs a program as a child process for a test: arguments, extra or removed
// environment variables, optional standard input, a time limit after which
// its whole process group is killed. Nothing it starts outlives the call.
#pragma once

#include <sys/types.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProgramResult {
  int exitStatus = -1;  // -1 when killed by a signal or the time limit
  bool timedOut = false;
  // With timedOut: the program's threads' stacks when its time ran out.
  std::string stacks;
  std::string out, err;
  double seconds = 0;
};

struct ProgramOptions {
  // Default member initialisers let callers name only the fields they set.
  std::map<std::string, std::optional<std::string>> env{};  // nullopt removes the variable
  std::string input{};  // written to standard input, then closed
  std::string workingDirectory{};
  double timeoutSeconds = 120;
};

// A started child; wait() collects its output. Killed (process group) on destruction.
class RunningProgram {
 public:
  RunningProgram(const std::vector<std::string>& argv, const ProgramOptions& options);
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram();
  ProgramResult wait();
  // Asks the program's process group to end (SIGTERM, so that a server
  // removes its lock files) and waits until the program has.
  void terminate();
  // Ends a program a test no longer waits for and tells where it was: its
  // threads' stacks and all it printed, for the failure's message
  // (ASSERT_TRUE(...) << run.cutShort()).
  std::string cutShort();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int outFd_ = -1, errFd_ = -1, inFd_ = -1;
  std::string input_;
  double timeout_;
  double started_;
};

ProgramResult runProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// The snapGlyph binary under test.
std::string snapGlyphBinary();
// Why the build folder is not the user's own (platform::whyPathIsNotUsersOwn:
// a build under /tmp), or "" when it is: the programs refuse to register
// themselves for the user's desktop from there, and tests of that skip.
std::string whyBuildIsNotUsersOwn();
// The command line that runs the binary under test with these arguments.
std::vector<std::string> snapGlyphCommand(std::vector<std::string> args);
// Runs the binary under test with these arguments, as runProgram does.
ProgramResult runSnapGlyph(const std::vector<std::string>& args,
                           const ProgramOptions& options = {});

// Makes this process the adoptive parent of orphans of its descendants, so
// processes a child leaves behind can be found with childProcesses().
void adoptOrphans();
// Ids of the live (not yet reaped) child processes of this process.
std::vector<pid_t> childProcesses();

// Ids of the live child processes of parent whose command line holds the
// argument (for example the browser of a snapGlyph run); of a child that is
// a wrapper running such a process in turn, that process.
std::vector<pid_t> childProcessesWithArgument(pid_t parent, const std::string& argument);

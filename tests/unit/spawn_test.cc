#include "platform/system/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/system/unique_fd.h"

using platform::spawnProcess;
using platform::SpawnRequest;
using platform::UniqueFd;

namespace {

struct Pipe {
  UniqueFd read, write;
  Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    read = UniqueFd(ends[0]);
    write = UniqueFd(ends[1]);
  }
  std::string readAll() {
    write.reset();
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(read.get(), buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }
};

int waitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

}  // namespace

// Both ways of starting (shared memory, and forked for a death signal) place
// the descriptors of the map even where a source sits on another's target,
// edit the environment and start in the folder asked for.
TEST(Spawn, TheChildGetsItsDescriptorsEnvironmentAndFolder) {
  ::setenv("SPAWN_TEST_KEPT", "kept", 1);
  ::setenv("SPAWN_TEST_GONE", "gone", 1);
  for (int signal : {0, SIGKILL}) {
    SCOPED_TRACE(signal);
    Pipe first, second;
    // Each end goes to the number the other has here: placed one after the
    // other, the first would overwrite the second.
    int a = first.write.get(), b = second.write.get();
    SpawnRequest request;
    request.argv = {"sh", "-c",
                    "echo \"$SPAWN_TEST_KEPT $SPAWN_TEST_SET ${SPAWN_TEST_GONE-unset} $PWD\" >&" +
                        std::to_string(b) + "; echo second >&" + std::to_string(a)};
    request.descriptors = {{b, a}, {a, b}};
    request.setEnvironment = {"SPAWN_TEST_SET=set"};
    request.unsetEnvironment = {"SPAWN_TEST_GONE"};
    request.workingDirectory = "/usr";
    request.signalWhenWeEnd = signal;
    request.ownProcessGroup = signal != 0;
    std::string reason;
    pid_t pid = spawnProcess(request, &reason);
    ASSERT_GT(pid, 0) << reason;
    EXPECT_EQ(first.readAll(), "kept set unset /usr\n");
    EXPECT_EQ(second.readAll(), "second\n");
    if (signal != 0) {
      EXPECT_EQ(::getpgid(pid), pid);
    }
    int status = waitFor(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ::unsetenv("SPAWN_TEST_KEPT");
  ::unsetenv("SPAWN_TEST_GONE");
}

// A program that cannot be started is said so by both ways, and leaves no
// child behind.
TEST(Spawn, AProgramThatCannotStartIsAFailureWithItsReason) {
  struct Case {
    const char* what;
    SpawnRequest request;
    const char* reason;
  };
  auto request = [](std::vector<std::string> argv, std::string folder, int signal) {
    SpawnRequest r;
    r.argv = std::move(argv);
    r.workingDirectory = std::move(folder);
    r.signalWhenWeEnd = signal;
    return r;
  };
  std::string plainFile = std::string(::testing::TempDir()) + "/spawn-test-plain-file";
  ASSERT_TRUE(UniqueFd(::open(plainFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)));
  for (int signal : {0, SIGKILL}) {
    for (const Case& c :
         {Case{"not on PATH", request({"no-such-program-here"}, "", signal),
               "No such file or directory"},
          Case{"no such file", request({"/no/such/program"}, "", signal),
               "No such file or directory"},
          Case{"no such folder", request({"true"}, "/no/such/folder", signal),
               "No such file or directory"},
          Case{"not executable", request({plainFile}, "", signal), "Permission denied"},
          Case{"no program", request({}, "", signal), "no program"}}) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(signal));
      std::string reason;
      EXPECT_EQ(spawnProcess(c.request, &reason), -1);
      EXPECT_EQ(reason, c.reason);
    }
  }
  ::unlink(plainFile.c_str());
  siginfo_t ended{};
  ::waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT);
  EXPECT_EQ(ended.si_pid, 0);  // no child that ended is left to collect
}

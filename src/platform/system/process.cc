#include "platform/system/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/system/spawn_attributes.h"
#include "platform/system/unique_fd.h"

extern char** environ;

namespace platform {

namespace {

enum class CopyOutcome { Done, TooMuch, WriteFailed };

// Copies from the pipe to the file until the pipe ends, or stops as soon as
// more than limit bytes have come or the file takes no more.
CopyOutcome copyLimited(int from, int to, uint64_t limit) {
  char buffer[1 << 16];
  uint64_t total = 0;
  while (true) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CopyOutcome::Done;
    total += static_cast<uint64_t>(n);
    if (total > limit) return CopyOutcome::TooMuch;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return CopyOutcome::WriteFailed;
      done += w;
    }
  }
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty()) {
    result.failure = "no program";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  UniqueFd out, pipeRead, pipeWrite;
  if (!options.stdoutPath.empty()) {
    out = UniqueFd(
        ::open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!out) {
      result.failure = std::strerror(errno);
      posix_spawn_file_actions_destroy(&actions);
      return result;
    }
    if (options.stdoutLimitBytes > 0) {
      // The output comes through a pipe and is counted on its way to the file.
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) {
        result.failure = std::strerror(errno);
        posix_spawn_file_actions_destroy(&actions);
        return result;
      }
      pipeRead = UniqueFd(ends[0]);
      pipeWrite = UniqueFd(ends[1]);
      posix_spawn_file_actions_adddup2(&actions, pipeWrite.get(), 1);
    } else {
      posix_spawn_file_actions_adddup2(&actions, out.get(), 1);
    }
  }
  if (!options.stderrPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, options.stderrPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (options.stdinFromNull)
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.discardOutput) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

  std::vector<std::string> args = argv;
  std::vector<char*> av;
  for (auto& a : args) av.push_back(a.data());
  av.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& extra : options.extraEnvironment) {
    std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    env.push_back(extra);
  }
  std::vector<char*> ev;
  for (auto& e : env) ev.push_back(e.data());
  ev.push_back(nullptr);

  SpawnAttributes attributes;
  pid_t pid = -1;
  int error = posix_spawnp(&pid, av[0], &actions, attributes.get(), av.data(), ev.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    result.failure = std::strerror(error);
    return result;
  }
  if (pipeRead) {
    pipeWrite.reset();
    CopyOutcome copied = copyLimited(pipeRead.get(), out.get(), options.stdoutLimitBytes);
    result.outputLimitExceeded = copied == CopyOutcome::TooMuch;
    // A program whose output cannot be taken any more is stopped (it ends
    // as killed by a signal, a failure).
    if (copied != CopyOutcome::Done) ::kill(pid, SIGKILL);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // glibc reports a failed exec in the child as exit status 127.
  result.started = true;
  if (WIFSIGNALED(status)) {
    result.signaled = true;
  } else {
    result.exitStatus = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace platform

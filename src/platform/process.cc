/*
 * Runs a child program with posix_spawnp and waits for it to end. File actions redirect its output
 * and set its directory, the environment is the parent's with the extra entries laid over it, and
 * the wait status is turned into the result.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

extern char** environ;

namespace platform {

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  if (argv.empty()) {
    result.failure = "no program";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  UniqueFd out;
  if (!options.stdoutPath.empty()) {
    out = UniqueFd(
        ::open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!out) {
      result.failure = std::strerror(errno);
      posix_spawn_file_actions_destroy(&actions);
      return result;
    }
    posix_spawn_file_actions_adddup2(&actions, out.get(), 1);
  }
  // File actions run in the order added, so discarding wins over stdoutPath for descriptor 1,
  // although that file has already been created or truncated.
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
    // The prefix keeps its '=': an extra "PATH=/bin" replaces "PATH=..." but leaves "PATHEXT=..."
    // alone.
    std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    env.push_back(extra);
  }
  // Pointers are taken once env is complete, since growing or erasing would move the strings they
  // point into.
  std::vector<char*> ev;
  for (auto& e : env) ev.push_back(e.data());
  ev.push_back(nullptr);

  pid_t pid = -1;
  int error = posix_spawnp(&pid, av[0], &actions, nullptr, av.data(), ev.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number instead of setting errno.
  if (error != 0) {
    result.failure = std::strerror(error);
    return result;
  }
  int status = 0;
  // A signal can interrupt the wait; without the retry the child would stay unreaped and status
  // unset.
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

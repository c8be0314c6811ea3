#include "platform/system/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/reason.h"
#include "platform/system/file_system.h"
#include "platform/system/unique_fd.h"

extern char** environ;

namespace platform {

namespace {

// The file argv[0] names: itself with a "/", else the first executable of
// that name on PATH.
std::optional<std::string> programFile(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return programOnPath(name);
}

std::vector<std::string> childEnvironment(const SpawnRequest& request) {
  auto named = [](const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool dropped = false;
    for (const std::string& name : request.unsetEnvironment) dropped |= named(entry, name);
    for (const std::string& set : request.setEnvironment)
      dropped |= named(entry, set.substr(0, set.find('=')));
    if (!dropped) env.push_back(entry);
  }
  env.insert(env.end(), request.setEnvironment.begin(), request.setEnvironment.end());
  return env;
}

// What the child is started with, made before it exists.
struct Prepared {
  std::string file;
  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;
  // Ours, moved above every number of the child's map, so that placing one
  // never overwrites another still to be placed; in the map's order.
  std::vector<UniqueFd> sources;
};

bool prepare(const SpawnRequest& request, Prepared& out, std::string* reason) {
  std::optional<std::string> file =
      request.file.empty() ? programFile(request.argv[0]) : request.file;
  if (!file) {
    base::setReason(reason, std::strerror(ENOENT));
    return false;
  }
  out.file = *file;
  out.args = request.argv;
  out.env = childEnvironment(request);
  for (auto& a : out.args) out.argv.push_back(a.data());
  out.argv.push_back(nullptr);
  for (auto& e : out.env) out.envp.push_back(e.data());
  out.envp.push_back(nullptr);
  int highest = 2;
  for (const auto& [target, ours] : request.descriptors) highest = std::max(highest, target);
  for (const auto& [target, ours] : request.descriptors) {
    out.sources.emplace_back(::fcntl(ours, F_DUPFD_CLOEXEC, highest + 1));
    if (!out.sources.back()) {
      base::setReason(reason, std::strerror(errno));
      return false;
    }
  }
  return true;
}

// Through posix_spawn, which shares our memory until the exec rather than
// copying the page tables of a process with a browser's worth of buffers:
// everything but a signal at our end.
pid_t spawnShared(const SpawnRequest& request, Prepared& prepared, std::string* reason) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 onto another number clears close-on-exec on the copy.
  for (size_t i = 0; i < request.descriptors.size(); ++i)
    posix_spawn_file_actions_adddup2(&actions, prepared.sources[i].get(),
                                     request.descriptors[i].first);
  if (!request.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGDEF;
  if (request.ownProcessGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);
  pid_t pid = -1;
  int error = posix_spawn(&pid, prepared.file.c_str(), &actions, &attributes, prepared.argv.data(),
                          prepared.envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    base::setReason(reason, std::strerror(error));
    return -1;
  }
  return pid;
}

// Through fork, for a child that must end when we do (the kernel's death
// signal is set in the child, before the exec).
pid_t spawnForked(const SpawnRequest& request, Prepared& prepared, std::string* reason) {
  // The child tells an exec that failed through this pipe; a pipe closed
  // without a word is an exec that worked.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    base::setReason(reason, std::strerror(errno));
    return -1;
  }
  UniqueFd reportRead(report[0]), reportWrite(report[1]);
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    base::setReason(reason, std::strerror(errno));
    return -1;
  }
  if (pid == 0) {
    // Between fork and exec the child only makes system calls.
    ::prctl(PR_SET_PDEATHSIG, request.signalWhenWeEnd);
    if (::getppid() != parent) ::_exit(127);  // we ended before that held
    if (request.ownProcessGroup) ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    for (size_t i = 0; i < request.descriptors.size(); ++i)
      ::dup2(prepared.sources[i].get(), request.descriptors[i].first);
    int failed = 0;
    if (!request.workingDirectory.empty() && ::chdir(request.workingDirectory.c_str()) != 0)
      failed = errno;
    if (failed == 0) {
      ::execve(prepared.file.c_str(), prepared.argv.data(), prepared.envp.data());
      failed = errno;
    }
    ssize_t told = ::write(reportWrite.get(), &failed, sizeof failed);
    (void)told;
    ::_exit(127);
  }
  if (request.ownProcessGroup) ::setpgid(pid, pid);  // also before the child has done it
  reportWrite.reset();
  int failed = 0;
  ssize_t got;
  do got = ::read(reportRead.get(), &failed, sizeof failed);
  while (got < 0 && errno == EINTR);
  if (got == sizeof failed) {
    // It never ran: collected here, so no zombie is left.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    base::setReason(reason, std::strerror(failed));
    return -1;
  }
  return pid;
}

}  // namespace

pid_t spawnProcess(const SpawnRequest& request, std::string* reason) {
  if (request.argv.empty()) {
    base::setReason(reason, "no program");
    return -1;
  }
  Prepared prepared;
  if (!prepare(request, prepared, reason)) return -1;
  return request.signalWhenWeEnd != 0 ? spawnForked(request, prepared, reason)
                                      : spawnShared(request, prepared, reason);
}

}  // namespace platform

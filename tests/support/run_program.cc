#include "support/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/system/file_system.h"

extern char** environ;

namespace {

// The threads' stacks of a running process, by gdb (when installed), within
// a bound of its own; "" without gdb.
std::string stacksOf(pid_t pid) {
  if (::access("/usr/bin/gdb", X_OK) != 0) return {};
  std::string command = "timeout 60 /usr/bin/gdb -p " + std::to_string(pid) +
                        " -batch -ex 'thread apply all bt 30' 2>&1";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

std::string snapGlyphBinary() {
  return SNAPGLYPH_BINARY;
}

std::string whyBuildIsNotUsersOwn() {
  return platform::whyPathIsNotUsersOwn(snapGlyphBinary());
}

std::vector<std::string> snapGlyphCommand(std::vector<std::string> args) {
  args.insert(args.begin(), snapGlyphBinary());
  return args;
}

ProgramResult runSnapGlyph(const std::vector<std::string>& args, const ProgramOptions& options) {
  return runProgram(snapGlyphCommand(args), options);
}

RunningProgram::RunningProgram(const std::vector<std::string>& argv, const ProgramOptions& options)
    : input_(options.input), timeout_(options.timeoutSeconds), started_(now()) {
  int out[2], err[2], in[2];
  if (::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC) || ::pipe2(in, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    if (!options.env.count(name)) env.push_back(entry);
  }
  for (const auto& [name, value] : options.env)
    if (value) env.push_back(name + "=" + *value);
  std::vector<char*> av, ev;
  std::vector<std::string> args = argv;
  for (auto& a : args) av.push_back(a.data());
  av.push_back(nullptr);
  for (auto& e : env) ev.push_back(e.data());
  ev.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0)
      ::_exit(126);
    ::execve(av[0], av.data(), ev.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
  ::close(out[1]);
  ::close(err[1]);
  ::close(in[0]);
  outFd_ = out[0];
  errFd_ = err[0];
  inFd_ = in[1];
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {outFd_, errFd_, inFd_})
    if (fd >= 0) ::close(fd);
}

void RunningProgram::terminate() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

ProgramResult RunningProgram::wait() {
  ProgramResult result;
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  if (input_.empty() && inFd_ >= 0) {
    ::close(inFd_);
    inFd_ = -1;
  }
  while (outFd_ >= 0 || errFd_ >= 0) {
    double left = started_ + timeout_ - now();
    if (left <= 0 && !result.timedOut) {
      result.timedOut = true;
      // Where it was, for the test's output: a program that runs out of
      // time has most often stopped somewhere.
      result.stacks = stacksOf(pid_);
      ::kill(-pid_, SIGKILL);
      // What it printed and no one read yet, bounded: a process outside
      // the group may hold the pipes open.
      timeout_ = now() - started_ + 5;
      continue;
    }
    if (left <= 0) break;
    pollfd fds[3];
    int n = 0;
    if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
    if (inFd_ >= 0) fds[n++] = {inFd_, POLLOUT, 0};
    if (::poll(fds, n, static_cast<int>(left * 1000) + 1) <= 0) continue;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      int fd = fds[i].fd;
      if (fd == inFd_) {
        ssize_t w = ::write(inFd_, input_.data() + written, input_.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        if (w < 0 || written == input_.size()) {
          ::close(inFd_);
          inFd_ = -1;
        }
        continue;
      }
      char buffer[65536];
      ssize_t r = ::read(fd, buffer, sizeof buffer);
      if (r <= 0) {
        ::close(fd);
        (fd == outFd_ ? outFd_ : errFd_) = -1;
      } else {
        (fd == outFd_ ? result.out : result.err).append(buffer, static_cast<size_t>(r));
      }
    }
  }
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Anything the child left in its process group goes too.
  ::kill(-pid_, SIGKILL);
  pid_ = -1;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.seconds = now() - started_;
  // Shown wherever the test shows what the program printed.
  if (!result.stacks.empty())
    result.err += "\n--- its threads when its time ran out ---\n" + result.stacks;
  return result;
}

std::string RunningProgram::cutShort() {
  timeout_ = now() - started_;
  ProgramResult r = wait();
  return "--- the program, cut short: its output ---\n" + r.out + "\n--- its errors ---\n" + r.err;
}

ProgramResult runProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
  RunningProgram program(argv, options);
  return program.wait();
}

namespace {
// A /proc file's text; "" when the process has gone meanwhile (reading the
// file of an ended process fails with ESRCH, which iostreams turn into an
// exception).
std::string readProcFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return n < 0 ? std::string() : text;
}
}  // namespace

void adoptOrphans() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

namespace {
// Ids of the live (not zombie) processes whose parent is parent.
std::vector<pid_t> liveChildrenOf(pid_t parent) {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = ::readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::string line = readProcFile(std::string("/proc/") + entry->d_name + "/stat");
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent &&
        state != 'Z')
      found.push_back(pid);
  }
  ::closedir(proc);
  return found;
}
}  // namespace

std::vector<pid_t> childProcesses() {
  // Reap what has already ended, then list the rest, but for the binary's
  // own session bus (support/test_sandbox.cc) and the services it started,
  // which this process adopted when the bus's helper left them.
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  const char* bus = std::getenv("SNAPGLYPH_TEST_SANDBOX_BUS");
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string started = std::string("DBUS_STARTER_ADDRESS=") + (address ? address : "");
  std::vector<pid_t> out;
  for (pid_t pid : liveChildrenOf(::getpid())) {
    if (bus && std::to_string(pid) == bus) continue;
    std::string environment = readProcFile("/proc/" + std::to_string(pid) + "/environ");
    if (bus && address && environment.find(started) != std::string::npos) continue;
    out.push_back(pid);
  }
  return out;
}

std::vector<pid_t> childProcessesWithArgument(pid_t parent, const std::string& argument) {
  std::vector<pid_t> found;
  for (pid_t pid : liveChildrenOf(parent)) {
    std::string args = readProcFile("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : args)
      if (c == '\0') c = ' ';
    if (args.find(argument) == std::string::npos) continue;
    // A wrapper script that runs the program as its child (Debian's
    // chromium-headless-shell): the program is the one meant.
    std::vector<pid_t> inner = childProcessesWithArgument(pid, argument);
    if (inner.empty())
      found.push_back(pid);
    else
      found.insert(found.end(), inner.begin(), inner.end());
  }
  return found;
}

/*
 * Starts a program on a new pseudo-terminal and gathers what it writes. Both waiting calls loop
 * over readSome, which appends to the transcript and closes the master side once the terminal has
 * ended, so a master_ of -1 means there is nothing more to read. wait() reaps the child and clears
 * pid_, which leaves the destructor only a child nobody waited for.
 */
#include "support/terminal_program.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace {
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

TerminalProgram::TerminalProgram(const std::vector<std::string>& argv,
                                 const std::map<std::string, std::optional<std::string>>& env) {
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Names found in env are left out here: those with a value are added below, and a nullopt
    // stays removed.
    if (!env.count(entry.substr(0, entry.find('=')))) entries.push_back(entry);
  }
  for (const auto& [name, value] : env)
    if (value) entries.push_back(name + "=" + *value);
  std::vector<std::string> args = argv;
  // These pointers lead into args and entries, which must not change until execve has run.
  std::vector<char*> av, ev;
  for (auto& a : args) av.push_back(a.data());
  av.push_back(nullptr);
  for (auto& e : entries) ev.push_back(e.data());
  ev.push_back(nullptr);
  struct winsize size {};
  size.ws_col = 120;
  size.ws_row = 40;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    ::execve(av[0], av.data(), ev.data());
    ::_exit(127);
  }
}

TerminalProgram::~TerminalProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

bool TerminalProgram::readSome(double seconds) {
  if (master_ < 0) return false;
  pollfd fd{master_, POLLIN, 0};
  // A quiet spell is not the end, so it returns true and the caller checks its own clock.
  if (::poll(&fd, 1, static_cast<int>(seconds * 1000)) <= 0) return true;
  char buffer[4096];
  ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) {  // EIO once the program has closed the terminal
    ::close(master_);
    master_ = -1;
    return false;
  }
  transcript_.append(buffer, static_cast<size_t>(n));
  return true;
}

bool TerminalProgram::waitForText(const std::string& text, double seconds) {
  double end = now() + seconds;
  while (transcript_.find(text) == std::string::npos) {
    double left = end - now();
    if (left <= 0 || !readSome(std::min(left, 0.1))) break;
  }
  return transcript_.find(text) != std::string::npos;
}

int TerminalProgram::wait(double seconds) {
  double end = now() + seconds;
  while (now() < end && readSome(std::min(end - now(), 0.1))) {
  }
  if (pid_ <= 0) return -1;
  int status = 0;
  // An open master means the loop above stopped at the time limit, not because the terminal
  // closed.
  if (master_ >= 0) ::kill(pid_, SIGKILL);  // still running at the limit
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

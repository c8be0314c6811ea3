/*
 * Starts a program with both ends piped to us and feeds and drains it from one poll loop, so
 * neither side can stall on a full pipe while the other waits. The loop ends when the output pipe
 * closes, the deadline passes, the output grows too long or poll fails. The child is then reaped,
 * and its output is returned only after a clean exit with status 0.
 */
#include "platform/system/filter_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "platform/system/spawn.h"
#include "platform/system/unique_fd.h"

namespace platform {

namespace {

bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
  int ends[2];
  // Close-on-exec keeps our ends out of the child. If it inherited the write end of its own input,
  // it would never see that input end.
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd = UniqueFd(ends[0]);
  writeEnd = UniqueFd(ends[1]);
  return true;
}

pid_t spawn(const std::string& file, const std::vector<std::string>& argv, int in, int out) {
  UniqueFd discard(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!discard) return -1;
  SpawnRequest request;
  request.argv = argv;
  request.file = file;
  request.descriptors = {{0, in}, {1, out}, {2, discard.get()}};
  return spawnProcess(request, nullptr);
}

}  // namespace

std::optional<std::string> runFilterProcess(const std::string& file,
                                            const std::vector<std::string>& argv,
                                            const std::string& input, const FilterLimits& limits) {
  UniqueFd inRead, inWrite, outRead, outWrite;
  if (argv.empty() || !makePipe(inRead, inWrite) || !makePipe(outRead, outWrite))
    return std::nullopt;
  pid_t pid = spawn(file, argv, inRead.get(), outWrite.get());
  if (pid < 0) return std::nullopt;
  // The child has its own copies by now. Keeping outWrite open here would hold off the end of file
  // that finishes the loop below.
  inRead.reset();
  outWrite.reset();
  ::fcntl(inWrite.get(), F_SETFL, O_NONBLOCK);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
  std::string output;
  size_t written = 0;
  bool ok = true;
  // With nothing to send, closing at once gives the child its end of input.
  if (input.empty()) inWrite.reset();
  while (outRead) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ok = false;
      break;
    }
    // poll skips a negative descriptor and leaves its revents 0. They also stay 0 when a signal
    // interrupts poll, so that round does nothing and the time left is computed again.
    pollfd fds[2] = {{outRead.get(), POLLIN, 0}, {inWrite ? inWrite.get() : -1, POLLOUT, 0}};
    int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) {
      ok = false;
      break;
    }
    if (inWrite && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(inWrite.get(), input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) written = input.size();  // it stopped reading
      if (written == input.size()) inWrite.reset();
    }
    if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      char buffer[1 << 16];
      ssize_t n = ::read(outRead.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Closing the read end is the loop's normal way out, with ok still true.
        outRead.reset();
      } else if (output.size() + static_cast<size_t>(n) > limits.maxOutputBytes) {
        // Exactly maxOutputBytes is accepted: with a limit of 10 and 8 bytes held, 2 more pass and
        // 3 fail.
        ok = false;
        break;
      } else {
        output.append(buffer, static_cast<size_t>(n));
      }
    }
  }
  // Killed before the wait, which could otherwise last as long as the child chooses to run.
  if (!ok) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

}  // namespace platform

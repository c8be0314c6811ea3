#include "platform/system/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/system/spawn.h"
#include "platform/system/unique_fd.h"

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
  auto openFile = [&result](const char* path, int flags) {
    UniqueFd fd(::open(path, flags | O_CLOEXEC, 0600));
    if (!fd) result.failure = std::strerror(errno);
    return fd;
  };
  SpawnRequest request;
  request.argv = argv;
  request.setEnvironment = options.extraEnvironment;
  request.workingDirectory = options.workingDirectory;
  UniqueFd out, pipeRead, pipeWrite, err, in, discard;
  if (!options.stdoutPath.empty()) {
    out = openFile(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    if (!out) return result;
    if (options.stdoutLimitBytes > 0) {
      // The output comes through a pipe and is counted on its way to the file.
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) != 0) {
        result.failure = std::strerror(errno);
        return result;
      }
      pipeRead = UniqueFd(ends[0]);
      pipeWrite = UniqueFd(ends[1]);
      request.descriptors.push_back({1, pipeWrite.get()});
    } else {
      request.descriptors.push_back({1, out.get()});
    }
  }
  if (!options.stderrPath.empty()) {
    err = openFile(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
    if (!err) return result;
    request.descriptors.push_back({2, err.get()});
  }
  if (options.stdinFromNull || options.discardOutput) {
    discard = openFile("/dev/null", O_RDWR);
    if (!discard) return result;
  }
  if (options.stdinFromNull) request.descriptors.push_back({0, discard.get()});
  if (options.discardOutput) {
    // Over whatever else was asked for the two.
    std::erase_if(request.descriptors, [](const auto& entry) { return entry.first != 0; });
    request.descriptors.push_back({1, discard.get()});
    request.descriptors.push_back({2, discard.get()});
  }
  pid_t pid = spawnProcess(request, &result.failure);
  if (pid < 0) return result;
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
  result.started = true;
  if (WIFSIGNALED(status)) {
    result.signaled = true;
  } else {
    result.exitStatus = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace platform

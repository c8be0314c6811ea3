/*
 * Finds a Chromium-type browser, runs it headless in a private temporary profile, and ends it
 * again. start() creates the profile folder, the two pipes and the log file, then forks; on
 * success the parent keeps one end of each pipe for commands and messages. stop() closes those
 * ends, reaps the process and deletes the profile. The log lives inside the profile, so logTail()
 * has something to read only between the two.
 */
#include "platform/chromium/browser_process.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/file_system.h"

extern char** environ;

namespace platform::chromium {

namespace {

bool isExecutableFile(const std::string& path) {
  bool isDirectory = false;
  // The directory test is needed because X_OK also succeeds on folders that can be searched.
  return fileExistsAtPath(path, &isDirectory) && !isDirectory && ::access(path.c_str(), X_OK) == 0;
}

std::string logPath(const std::string& profileDir) {
  return profileDir + "/browser.log";
}

}  // namespace

std::optional<std::string> findBrowserBinary() {
  // A non-empty CHROME_PATH decides alone: if it is not executable, PATH is not tried. An empty
  // value counts as unset.
  if (const char* configured = std::getenv("CHROME_PATH"); configured && *configured) {
    if (isExecutableFile(configured)) return std::string(configured);
    return std::nullopt;
  }
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    gchar* found = g_find_program_in_path(name);
    if (found) {
      std::string path = found;
      g_free(found);
      return path;
    }
  }
  return std::nullopt;
}

BrowserProcess::~BrowserProcess() {
  // With no grace time, stop() checks once whether the browser has exited and otherwise kills it.
  stop(0);
}

bool BrowserProcess::start(std::string* reason) {
  auto binary = findBrowserBinary();
  if (!binary) {
    *reason = std::getenv("CHROME_PATH") ? "CHROME_PATH does not name an executable file"
                                         : "no chromium, chromium-browser or google-chrome on PATH";
    return false;
  }
  gchar* dir = g_dir_make_tmp("snapGlyph-browser-XXXXXX", nullptr);
  if (!dir) {
    *reason = "cannot create a temporary profile folder";
    return false;
  }
  // Stored before the steps that can still fail, so that stop() removes the folder even after an
  // unsuccessful start.
  profileDir_ = dir;
  g_free(dir);

  int toBrowser[2], fromBrowser[2];
  if (::pipe2(toBrowser, O_CLOEXEC) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  if (::pipe2(fromBrowser, O_CLOEXEC) != 0) {
    ::close(toBrowser[0]);
    ::close(toBrowser[1]);
    *reason = std::strerror(errno);
    return false;
  }
  // The browser's two ends are local and close here when start() returns. Otherwise this process
  // would hold the message pipe open itself and never read end of file after the browser exits.
  UniqueFd browserIn(toBrowser[0]), ourCommands(toBrowser[1]);
  UniqueFd ourMessages(fromBrowser[0]), browserOut(fromBrowser[1]);
  UniqueFd log(
      ::open(logPath(profileDir_).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  UniqueFd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));

  std::vector<std::string> args = {*binary,
                                   "--headless",
                                   "--disable-gpu",
                                   "--hide-scrollbars",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--no-first-run",
                                   "--disable-auto-reload",
                                   "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup",
                                   "--remote-debugging-pipe",
                                   "--user-data-dir=" + profileDir_};
  // Chromium refuses to start as root with its sandbox; a normal user keeps it.
  if (::geteuid() == 0) args.push_back("--no-sandbox");

  // Chromium writes under HOME and the XDG folders even with a profile
  // folder: point them into the private one.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // The browser has no use for the session bus (it would only start the
    // accessibility bus there).
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
        entry.rfind("XDG_CACHE_HOME=", 0) == 0 || entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  // The inherited values were left out above, so each of these names occurs once in the new
  // environment.
  env.push_back("HOME=" + profileDir_);
  env.push_back("XDG_CONFIG_HOME=" + profileDir_ + "/config");
  env.push_back("XDG_CACHE_HOME=" + profileDir_ + "/cache");

  // These arrays point into args and env, which must not change from here on. They are built
  // before fork() because allocating in the child of a multi-threaded process can deadlock.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    // The browser ends with us, even if we are killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl() took effect, no death signal would come; a changed parent
    // id reveals that.
    if (::getppid() != parent) ::_exit(127);
    ::setpgid(0, 0);
    ::dup2(devNull.get(), 0);
    ::dup2(log.get(), 1);
    ::dup2(log.get(), 2);
    ::dup2(browserIn.get(), 3);
    ::dup2(browserOut.get(), 4);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // Only the fork is known to have worked. A failed execve() shows up later, as a child that exits
  // with 127.
  pid_ = pid;
  commandFd_ = std::move(ourCommands);
  messageFd_ = std::move(ourMessages);
  return true;
}

void BrowserProcess::stop(double graceSeconds) {
  // The pipes close first, so that the browser sees the end of its input and can quit within the
  // grace time.
  commandFd_.reset();
  messageFd_.reset();
  if (pid_ > 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
    bool exited = false;
    while (true) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      // ECHILD means there is no such child left to wait for, which counts as exited.
      if (r == pid_ || (r < 0 && errno == ECHILD)) {
        exited = true;
        break;
      }
      // Checked after waitpid(), so even a grace of 0 gets one look. A grace of 2 seconds allows
      // about 200 looks, 10 ms apart.
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!exited) {
      // The whole process group: the browser's helpers go with it.
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  if (!profileDir_.empty()) {
    std::error_code ignored;
    // Done after the process has been reaped, since a running browser could still write into the
    // folder. Errors are ignored.
    std::filesystem::remove_all(profileDir_, ignored);
    profileDir_.clear();
  }
}

std::string BrowserProcess::logTail() const {
  if (profileDir_.empty()) return {};
  auto text = readFileLimited(logPath(profileDir_), 64 * 1024 * 1024);
  if (!text) return {};
  // Keeps the last 4096 bytes: a log of 10000 bytes is returned from offset 5904.
  return text->size() > 4096 ? text->substr(text->size() - 4096) : *text;
}

}  // namespace platform::chromium

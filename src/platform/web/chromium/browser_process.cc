#include "platform/web/chromium/browser_process.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "base/reason.h"
#include "platform/system/file_system.h"
#include "platform/system/glib_handles.h"
#include "platform/system/spawn.h"

namespace platform::chromium {

namespace {

constexpr const char* OWNER_FILE = "owner";

std::string logPath(const std::string& profileDir) {
  return profileDir + "/browser.log";
}

// The start time of a process (clock ticks since boot), which tells a live
// owner from a later process that got the same id; absent when none runs.
std::optional<std::string> processStartTime(pid_t pid) {
  auto stat = readFileLimited("/proc/" + std::to_string(pid) + "/stat", 4096);
  if (!stat) return std::nullopt;
  size_t close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat->substr(close + 2));
  std::string field;
  // Field 22 of the line; fields 3 onwards follow the command name.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return field;
}

// Written whole or not at all (through a rename), so a run that looks at the
// folder of another never reads half a mark.
void writeOwnerMark(const std::string& profileDir) {
  std::string mark =
      std::to_string(::getpid()) + ' ' + processStartTime(::getpid()).value_or("0") + '\n';
  writeFileAtomically(profileDir + "/" + OWNER_FILE, mark, nullptr, 0600);
}

bool ownerIsGone(const std::string& profileDir) {
  auto mark = readFileLimited(profileDir + "/" + OWNER_FILE, 256);
  std::istringstream in(mark.value_or(""));
  long pid = 0;
  std::string started;
  if (!mark || !(in >> pid >> started) || pid <= 0) {
    // No mark (yet): a run may be between making the folder and marking it.
    // Only an old folder counts as left behind.
    struct stat info {};
    if (::stat(profileDir.c_str(), &info) != 0) return false;
    return ::time(nullptr) - info.st_mtime > 600;
  }
  auto now = processStartTime(static_cast<pid_t>(pid));
  return !now || *now != started;
}

// The browser makes a Unix socket at <profile>/tmp/.org.chromium.Chromium.XXXXXX/
// SingletonSocket, and a socket's path holds at most 107 bytes: 75 go to the
// names below the folder the profile is made in, and a few more are kept
// spare for browsers with longer names.
constexpr size_t LONGEST_PROFILE_BASE = 107 - 75 - 4;

// Where profile folders may go, in the order they are tried: the temporary
// folder, the user's runtime folder, /tmp.
std::vector<std::string> profileBaseCandidates() {
  std::vector<std::string> bases = {g_get_tmp_dir()};
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    bases.push_back(runtime);
  bases.push_back("/tmp");
  return bases;
}

// The first candidate short enough, or absent with the reason.
std::optional<std::string> profileBase(std::string* reason) {
  for (const std::string& base : profileBaseCandidates()) {
    bool isDirectory = false;
    if (base.size() <= LONGEST_PROFILE_BASE && fileExistsAtPath(base, &isDirectory) &&
        isDirectory && ::access(base.c_str(), W_OK | X_OK) == 0)
      return base;
  }
  base::setReason(reason,
                  std::string("no folder for the browser's profile: its socket path would be "
                              "too long under TMPDIR=") +
                      g_get_tmp_dir() + ", and XDG_RUNTIME_DIR and /tmp cannot be used");
  return std::nullopt;
}

// The browser's command line, each flag with its reason.
std::vector<std::string> browserCommandLine(const std::string& binary,
                                            const std::string& profileDir, bool scriptsEnabled,
                                            const std::vector<std::string>& extraFlags) {
  std::vector<std::string> args = {binary, "--headless", "--disable-gpu", "--hide-scrollbars",
                                   "--disable-background-networking", "--disable-component-update",
                                   "--no-first-run", "--disable-auto-reload",
                                   // A page that navigates on (a script redirect) keeps
                                   // nothing of its last document alive.
                                   "--disable-back-forward-cache",
                                   // Every page opens in a context of its own, and a spare
                                   // renderer kept ready for a context is never used by
                                   // the next one (bench/journal.md, "Every link in a
                                   // browser context of its own").
                                   "--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup,"
                                   "SpareRendererForSitePerProcess",
                                   // Pages see no browser driven by a program
                                   // (navigator.webdriver is false).
                                   "--disable-blink-features=AutomationControlled",
                                   "--remote-debugging-pipe", "--user-data-dir=" + profileDir};
  // Scripts off from the renderer's first moment: the per-page setting of
  // the DevTools protocol can come too late for a page that gets a new
  // renderer when it navigates.
  if (!scriptsEnabled) args.push_back("--blink-settings=scriptEnabled=false");
  args.insert(args.end(), extraFlags.begin(), extraFlags.end());
  // Chromium refuses to start as root with its sandbox; a normal user keeps it.
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  return args;
}

}  // namespace

std::optional<std::string> findBrowserBinary(const std::string& configured) {
  if (!configured.empty()) {
    if (isExecutableFile(configured)) return configured;
    return std::nullopt;
  }
  // The headless shell first: the same engine without the parts of a
  // browser with windows, whose private contexts, one a page, cost its main
  // thread a fraction (bench/journal.md, "The headless shell; pages as people
  // see them").
  for (const char* name : {"chromium-headless-shell", "chrome-headless-shell", "chromium",
                           "chromium-browser", "google-chrome"}) {
    if (std::string path = takeGString(g_find_program_in_path(name)); !path.empty()) return path;
  }
  return std::nullopt;
}

int removeAbandonedProfiles(const std::string& tmpDir) {
  auto names = contentsOfDirectory(tmpDir);
  if (!names) return 0;
  int removed = 0;
  for (const std::string& name : *names) {
    if (name.rfind(PROFILE_PREFIX, 0) != 0) continue;
    std::string path = tmpDir + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    if (!ownerIsGone(path)) continue;
    std::error_code ignored;
    if (std::filesystem::remove_all(path, ignored) > 0) ++removed;
  }
  return removed;
}

// Further flags of the user's (a proxy, host mappings), split into words
// as a shell would ('quotes' keep blanks), never run through one.
static bool splitFlags(const std::string& extra, std::vector<std::string>& flags,
                       std::string* reason) {
  if (extra.empty()) return true;
  GStrvPtr words;
  GErrorOwner error;
  if (!g_shell_parse_argv(extra.c_str(), nullptr, words.out(), error.out())) {
    base::setReason(reason,
                    std::string("SNAPGLYPH_BROWSER_FLAGS cannot be read: ") + error.message());
    return false;
  }
  for (gchar** word = words.get(); *word; ++word) flags.push_back(*word);
  return true;
}

// A new profile folder, marked as ours; the run's first also clears away
// those of runs that have ended without removing theirs.
static std::optional<std::string> makeProfileFolder(std::string* reason) {
  static bool cleaned = false;
  if (!cleaned) {
    cleaned = true;
    for (const std::string& base : profileBaseCandidates()) removeAbandonedProfiles(base);
  }
  auto base = profileBase(reason);
  if (!base) return std::nullopt;
  std::string pattern = *base + "/" + PROFILE_PREFIX + "XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    base::setReason(reason,
                    "cannot create a profile folder in " + *base + ": " + std::strerror(errno));
    return std::nullopt;
  }
  writeOwnerMark(pattern);
  return pattern;
}

BrowserProcess::~BrowserProcess() {
  stop(0);
}

bool BrowserProcess::start(bool scriptsEnabled, const std::string& configuredBinary,
                           const std::string& extra, std::string* reason) {
  auto binary = findBrowserBinary(configuredBinary);
  if (!binary) {
    base::setReason(
        reason,
        !configuredBinary.empty()
            ? "CHROME_PATH does not name an executable file"
            : "no chromium-headless-shell, chromium, chromium-browser or google-chrome on PATH");
    return false;
  }
  std::vector<std::string> extraFlags;
  if (!splitFlags(extra, extraFlags, reason)) return false;
  auto profile = makeProfileFolder(reason);
  if (!profile) return false;
  profileDir_ = *profile;
  std::string tmpDir = profileDir_ + "/tmp";
  ::mkdir(tmpDir.c_str(), 0700);

  int toBrowser[2], fromBrowser[2];
  if (::pipe2(toBrowser, O_CLOEXEC) != 0) {
    base::setReason(reason, std::strerror(errno));
    return false;
  }
  UniqueFd browserIn(toBrowser[0]), ourCommands(toBrowser[1]);
  if (::pipe2(fromBrowser, O_CLOEXEC) != 0) {
    base::setReason(reason, std::strerror(errno));
    return false;
  }
  UniqueFd ourMessages(fromBrowser[0]), browserOut(fromBrowser[1]);
  UniqueFd log(
      ::open(logPath(profileDir_).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  UniqueFd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!log || !devNull) {
    base::setReason(reason, std::string("cannot open the browser's log: ") + std::strerror(errno));
    return false;
  }

  std::vector<std::string> args =
      browserCommandLine(*binary, profileDir_, scriptsEnabled, extraFlags);

  // Chromium writes under HOME, the XDG folders and TMPDIR even with a
  // profile folder: point them all into the private one. The browser has no
  // use for the session bus (it would only start the accessibility bus there).
  SpawnRequest request;
  request.argv = std::move(args);
  request.descriptors = {{0, devNull.get()},
                         {1, log.get()},
                         {2, log.get()},
                         {3, browserIn.get()},
                         {4, browserOut.get()}};
  request.setEnvironment = {"HOME=" + profileDir_, "XDG_CONFIG_HOME=" + profileDir_ + "/config",
                            "XDG_CACHE_HOME=" + profileDir_ + "/cache", "TMPDIR=" + tmpDir};
  request.unsetEnvironment = {"DBUS_SESSION_BUS_ADDRESS"};
  request.ownProcessGroup = true;
  request.signalWhenWeEnd = SIGKILL;  // the browser ends with us, even if we are killed
  pid_t pid = spawnProcess(request, reason);
  if (pid < 0) return false;
  pid_ = pid;
  commandFd_ = std::move(ourCommands);
  messageFd_ = std::move(ourMessages);
  return true;
}

void BrowserProcess::stop(double graceSeconds) {
  commandFd_.reset();
  messageFd_.reset();
  if (pid_ > 0) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
    bool exited = false;
    while (true) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_ || (r < 0 && errno == ECHILD)) {
        exited = true;
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The whole process group: the browser's helpers go with it, also when
    // the browser itself has already gone.
    ::kill(-pid_, SIGKILL);
    if (!exited) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  if (!profileDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(profileDir_, ignored);
    profileDir_.clear();
  }
}

std::string BrowserProcess::logTail() const {
  if (profileDir_.empty()) return {};
  auto text = readFileLimited(logPath(profileDir_), 64 * 1024 * 1024);
  if (!text) return {};
  return text->size() > 4096 ? text->substr(text->size() - 4096) : *text;
}

}  // namespace platform::chromium

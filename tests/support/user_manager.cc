/*
 * Runs a systemd user manager for a test account, so that tests can work with real user units. The
 * constructor checks the machine, finds or adds the account, prepares a home in a temporary folder
 * and calls start(), which forks a helper script and waits in stages until the manager is up.
 * whyNot_ takes the reason when a requirement is missing or the manager does not come up. pid_ is
 * the process whose mount namespace run() and journal() enter, and stop() clears it.
 */
#include "support/user_manager.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/system/file_system.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* TEST_USER = "snapglyph-test";
constexpr const char* USER_PATH = "/usr/local/bin:/usr/bin:/bin";

bool isFolder(const std::string& path) {
  bool folder = false;
  return platform::fileExistsAtPath(path, &folder) && folder;
}

// Names the first requirement that is not met, or returns "" when all are.
std::string whyNoManagerHere() {
  if (::geteuid() != 0) return "a user manager for a test user needs root";
  if (!platform::fileExistsAtPath("/lib/systemd/systemd")) return "systemd is not installed";
  for (const char* tool : {"/usr/bin/unshare", "/usr/bin/nsenter", "/usr/bin/setpriv"})
    if (!platform::fileExistsAtPath(tool)) return std::string(tool) + " is missing";
  // The first two are where systemd mounts its hierarchy beside version 1 controllers; the third
  // exists when the whole tree is version 2.
  if (!isFolder("/sys/fs/cgroup/unified") && !isFolder("/sys/fs/cgroup/systemd") &&
      !platform::fileExistsAtPath("/sys/fs/cgroup/cgroup.procs"))
    return "no cgroup hierarchy to give a user manager";
  return "";
}

}  // namespace

// A system account without a login.
bool testUserIds(uid_t* uid, gid_t* gid) {
  if (::geteuid() != 0) return false;
  if (!::getpwnam(TEST_USER))
    runProgram({"/usr/sbin/useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                "--shell", "/usr/sbin/nologin", TEST_USER});
  // Looking the account up again, not useradd's exit status, decides whether it is there.
  const passwd* entry = ::getpwnam(TEST_USER);
  if (!entry) return false;
  *uid = entry->pw_uid;
  *gid = entry->pw_gid;
  return true;
}

namespace {

// Reaps the process within the limit; false when it is still there.
bool reapWithin(pid_t pid, std::chrono::seconds limit) {
  // WNOHANG makes each try return at once. Success reaps the process, after which its id must not
  // be used again.
  return eventually([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, limit,
                    std::chrono::milliseconds(20));
}

}  // namespace

UserManager::UserManager() {
  whyNot_ = whyNoManagerHere();
  if (!whyNot_.empty()) return;
  if (!testUserIds(&uid_, &gid_)) {
    whyNot_ = "the test user could not be added";
    return;
  }
  std::string pattern = "/tmp/snapGlyph-um-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    whyNot_ = "no temporary folder";
    return;
  }
  state_ = pattern;
  ::chmod(state_.c_str(), 0755);  // the user passes through to its home
  home_ = state_ + "/home";
  ::mkdir(home_.c_str(), 0700);
  // Indexers the desktop would start for the user have nothing to do here.
  std::string units = home_ + "/.config/systemd/user";
  platform::createFolderWithParents(units, true, nullptr);
  // A unit file linked to /dev/null is masked: systemd refuses to start it.
  for (const char* unit : {"tracker-miner-fs-3.service", "tracker-extract-3.service",
                           "tracker-miner-fs-control-3.service"})
    (void)!::symlink("/dev/null", (units + "/" + unit).c_str());
  // Comes after root has created the folders, so that they too belong to the test user.
  runProgram({"/bin/chown", "-R", std::to_string(uid_) + ":" + std::to_string(gid_), home_});
  start();
}

UserManager::~UserManager() {
  stop();
  if (!state_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(state_, ignored);
  }
}

// Can run again after stop(). The old pid file goes first, or its content would pass for the new
// manager's id.
bool UserManager::start() {
  std::string script = std::string(SNAPGLYPH_SOURCE_DIR) + "/tests/support/user_manager.sh";
  ::unlink((state_ + "/manager.pid").c_str());
  std::string log = state_ + "/log";
  // exec keeps the process id through setpriv to the script, so starter_ is the script itself and
  // signals from stop() reach it.
  starter_ = ::fork();
  if (starter_ == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // The kernel tells the starter when the test process ends, however it
    // ends; it then stops the manager.
    ::execl("/usr/bin/setpriv", "setpriv", "--pdeathsig", "TERM", script.c_str(), TEST_USER,
            home_.c_str(), state_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (starter_ < 0) return false;
  std::string pidFile = state_ + "/manager.pid";
  // A missing file and one still empty both read as "", so this waits for the id to be written.
  if (!eventually([&] { return !readTextFile(pidFile).empty(); }, std::chrono::seconds(30))) {
    whyNot_ = "the user manager did not start: " + readTextFile(log);
    stop();
    return false;
  }
  pid_ = std::atoi(readTextFile(pidFile).c_str());
  // systemctl --user reaches the manager through this socket, so it has to exist before the
  // question below.
  std::string socket = "/run/user/" + std::to_string(uid_) + "/systemd/private";
  if (!eventually([&] { return platform::fileExistsAtPath(socket); }, std::chrono::seconds(60))) {
    whyNot_ = "the user manager did not open its socket: " + readTextFile(state_ + "/log");
    stop();
    return false;
  }
  // Up once it has reached its default target ("running", or "degraded"
  // when a unit of the desktop's failed).
  ProgramResult up =
      run({"systemctl", "--user", "is-system-running", "--wait"}, {.timeoutSeconds = 60});
  // The printed state decides, not the exit status, which is nonzero for "degraded" as well.
  if (up.out != "running\n" && up.out != "degraded\n") {
    whyNot_ =
        "the user manager did not come up: " + up.out + up.err + readTextFile(state_ + "/log");
    stop();
    return false;
  }
  return true;
}

// Does nothing when no starter is running, so the destructor may call it after a failed start().
// The script gets 90 seconds to shut the manager down before it is killed.
void UserManager::stop() {
  if (starter_ <= 0) return;
  ::kill(starter_, SIGTERM);
  if (!reapWithin(starter_, std::chrono::seconds(90))) {
    ::kill(starter_, SIGKILL);
    ::waitpid(starter_, nullptr, 0);
  }
  starter_ = pid_ = -1;
}

// Wraps argv in layers: nsenter joins the manager's namespace while still root, setpriv then
// switches to the test user, and env -i starts from an empty environment holding just the
// variables listed here.
ProgramResult UserManager::run(const std::vector<std::string>& argv,
                               const ProgramOptions& options) {
  std::string runtime = "/run/user/" + std::to_string(uid_);
  std::vector<std::string> command;
  // With the manager down, the same files are there outside its namespace.
  if (pid_ > 0) command = {"/usr/bin/nsenter", "-t", std::to_string(pid_), "-m", "--"};
  for (const std::string& word :
       {std::string("/usr/bin/setpriv"), "--reuid=" + std::to_string(uid_),
        "--regid=" + std::to_string(gid_), std::string("--init-groups"), std::string("env"),
        std::string("-i"), "HOME=" + home_, "USER=" + std::string(TEST_USER),
        "XDG_RUNTIME_DIR=" + runtime, "PATH=" + std::string(USER_PATH),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus"})
    command.push_back(word);
  // These follow the fixed variables, so an option of the same name wins, for example another
  // PATH. A nullopt adds nothing, which leaves a variable outside the fixed list unset.
  for (const auto& [name, value] : options.env)
    if (value) command.push_back(name + "=" + *value);
  command.insert(command.end(), argv.begin(), argv.end());
  ProgramOptions plain = options;
  // The variables are already on the command line; left here, they would also apply to nsenter and
  // setpriv.
  plain.env.clear();
  return runProgram(command, plain);
}

void UserManager::writeFile(const std::string& path, const std::string& text) {
  // The path travels as $1, so the shell does not interpret spaces or quotes in it; the word "sh"
  // before it fills $0. The test user's shell creates the file, so that user owns it.
  run({"/bin/sh", "-c", "cat > \"$1\"", "sh", path}, {.input = text});
}

std::string UserManager::systemctl(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"systemctl", "--user"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run(command).out;
}

std::string UserManager::journal(const std::string& unit) {
  return journal(std::vector<std::string>{unit}, false);
}

// Reads the journal as root from inside the manager's namespace, and returns "" when no manager is
// running.
std::string UserManager::journal(const std::vector<std::string>& units, bool timed) {
  if (pid_ <= 0) return "";
  // Matches, not --user-unit: that takes the name as a pattern, and unit
  // names have backslashes.
  std::vector<std::string> command{
      "/usr/bin/nsenter", "-t", std::to_string(pid_),           "-m", "--", "journalctl",
      "--no-pager",       "-o", timed ? "short-precise" : "cat"};
  for (const std::string& unit : units) {
    // A "+" means "or" to journalctl and belongs between matches, so none is added while the
    // output format is still the last word.
    if (command.back() != (timed ? "short-precise" : "cat")) command.push_back("+");
    // The first match finds what the manager logged about the unit, the second what the unit's own
    // processes logged.
    command.push_back("USER_UNIT=" + unit);
    command.push_back("+");
    command.push_back("_SYSTEMD_USER_UNIT=" + unit);
  }
  return runProgram(command).out;
}

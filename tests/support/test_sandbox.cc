// Every test binary runs in a home of its own with a session bus of its own,
// also when it is started by hand (ctest, or the binary alone): before main,
// HOME, the XDG folders and DBUS_SESSION_BUS_ADDRESS are pointed into a fresh
// folder, so no test writes into the caller's home (icons, thumbnails, file
// metadata, the browser's profile) and GIO always has a bus. scripts/test
// makes one such home for the whole suite and says so in
// SNAPGLYPH_TEST_SANDBOX; a binary then uses that one. The folder and the bus
// go when the binary ends; the bus also when it is killed, and the next
// binary removes a folder a killed one left.
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* PREFIX = "snapGlyph-home-";

std::string temporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

// Homes of binaries that were killed: their process id is in the name.
void removeAbandonedHomes() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder(), ignored)) {
    std::string name = entry.path().filename();
    if (name.rfind(PREFIX, 0) != 0) continue;
    std::string rest = name.substr(std::string(PREFIX).size());
    pid_t owner = static_cast<pid_t>(std::atol(rest.c_str()));
    if (owner <= 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) == 0 && info.st_uid == ::geteuid())
      std::filesystem::remove_all(entry.path(), ignored);
  }
}

// The processes other than this one that were given this bus: the services
// it started (the metadata daemon among them), which write into the home
// until they end.
std::vector<pid_t> processesOnBus(const std::string& address) {
  std::vector<pid_t> pids;
  std::error_code ignored;
  // The bus gives the services it starts its address with its guid after a
  // comma; a program of the test's has it as it was set.
  const std::string mark = "DBUS_SESSION_BUS_ADDRESS=" + address;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
    if (pid == ::getpid()) continue;
    std::ifstream in(entry.path() / "environ");
    std::stringstream environment;
    environment << in.rdbuf();
    std::string text = environment.str();
    size_t at = text.find(mark);
    if (at == std::string::npos || (at > 0 && text[at - 1] != '\0')) continue;
    char after = at + mark.size() < text.size() ? text[at + mark.size()] : '\0';
    if (after == ',' || after == '\0') pids.push_back(pid);
  }
  return pids;
}

// Waits (up to 10 s) until the processes have ended; one still there then
// is asked to end.
void waitUntilEnded(const std::vector<pid_t>& pids) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (pid_t pid : pids) {
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::kill(pid, 0) == 0) ::kill(pid, SIGTERM);
  }
}

class Sandbox {
 public:
  Sandbox() {
    if (std::getenv("SNAPGLYPH_TEST_SANDBOX")) return;
    removeAbandonedHomes();
    std::string pattern = temporaryFolder() + "/" + PREFIX + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    folder_ = pattern;
    std::string home = folder_ + "/home", runtime = folder_ + "/runtime";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    // The thumbnailer counts as installed system-wide, as under scripts/test.
    std::string systemData = folder_ + "/system-data";
    std::filesystem::create_directories(systemData + "/thumbnailers");
    std::error_code ignored;
    std::filesystem::copy_file(
        std::string(SNAPGLYPH_SOURCE_DIR) + "/packaging/thumbnailers/snapglyph.thumbnailer",
        systemData + "/thumbnailers/snapglyph.thumbnailer", ignored);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (systemData + ":/usr/local/share:/usr/share").c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SNAPGLYPH_TEST_SANDBOX", folder_.c_str(), 1);
    startBus();
  }
  ~Sandbox() {
    if (bus_ > 0) {
      // GIO's shared connection ends the process when its bus goes away
      // (exit-on-close): not this one, whose bus goes on purpose.
      if (GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(connection, FALSE);
        g_object_unref(connection);
      }
      // Its services end with it; the home goes once they have.
      std::vector<pid_t> services = processesOnBus(address_);
      ::kill(bus_, SIGTERM);
      ::waitpid(bus_, nullptr, 0);
      waitUntilEnded(services);
    }
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

 private:
  void startBus() {
    std::string socket = folder_ + "/bus";
    std::string address = "--address=unix:path=" + socket;
    bus_ = ::fork();
    if (bus_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // goes with the binary, however it ends
      int null = ::open("/dev/null", O_RDWR);
      for (int fd : {0, 1, 2}) ::dup2(null, fd);
      ::execl("/usr/bin/dbus-daemon", "dbus-daemon", "--session", "--nofork", address.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    address_ = "unix:path=" + socket;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // Not among the processes a test counts as its own (childProcesses()).
    ::setenv("SNAPGLYPH_TEST_SANDBOX_BUS", std::to_string(bus_).c_str(), 1);
  }

  std::string folder_, address_;
  pid_t bus_ = -1;
};

const Sandbox sandbox;

}  // namespace

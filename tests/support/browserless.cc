#include "support/browserless.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

// What scripts/install-browserless leaves: the package's folder.
std::string packageFolder() {
  std::ifstream in(std::string(SNAPGLYPH_BROWSERLESS_DIR) + "/ready");
  std::string folder;
  std::getline(in, folder);
  return folder;
}

// The command line of a process, its NUL-separated words as one text.
std::string commandLineOf(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/cmdline");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the child has ended (it is gone, or a zombie its parent has not
// reaped yet), without reaping it.
bool hasEnded(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return true;
  size_t close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

}  // namespace

std::string Browserless::whyNotAvailable() {
  if (packageFolder().empty())
    return "browserless is not installed (scripts/install-browserless " SNAPGLYPH_BROWSERLESS_DIR
           "/.. installs it from npm)";
  if (::system("command -v node >/dev/null") != 0) return "no node here to run browserless";
  return "";
}

Browserless::Browserless(const std::string& folder,
                         const std::map<std::string, std::string>& settings)
    : folder_(folder), port_(refusingPort()) {
  std::string package = packageFolder();
  ::mkdir((folder + "/data").c_str(), 0700);
  ::mkdir((folder + "/tmp").c_str(), 0700);
  ProgramOptions options;
  options.timeoutSeconds = 3600;
  // It finds some of its packages from the working folder.
  options.workingDirectory = SNAPGLYPH_BROWSERLESS_DIR;
  options.env = {{"PLAYWRIGHT_BROWSERS_PATH", std::string(SNAPGLYPH_BROWSERLESS_DIR) + "/browsers"},
                 {"ROUTES", package + "/build/snapglyph-routes"},
                 {"DATA_DIR", folder + "/data"},
                 // Its browsers' profiles and downloads go here too.
                 {"TMPDIR", folder + "/tmp"},
                 {"HOST", "127.0.0.1"},
                 {"PORT", std::to_string(port_)},
                 {"TOKEN", TOKEN}};
  for (const auto& [name, value] : settings) options.env[name] = value;
  // Through a shell, so that its output goes to a file nobody has to read.
  std::string line =
      "exec node '" + package + "/build/index.js' >'" + folder + "/browserless.log' 2>&1";
  program_ =
      std::make_unique<RunningProgram>(std::vector<std::string>{"/bin/sh", "-c", line}, options);
  auto answers = [&] {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(2);
    auto answer = client.Get(std::string("/json/version?token=") + TOKEN);
    return answer && answer->status == 200;
  };
  if (!eventually(answers, std::chrono::seconds(60), std::chrono::milliseconds(50)))
    ADD_FAILURE() << "browserless did not start: " << readTextFile(folder + "/browserless.log");
}

Browserless::~Browserless() {
  stop();
}

std::string Browserless::address() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "?token=" + TOKEN;
}

void Browserless::stop() {
  if (!program_) return;
  // It closes its browsers and ends; one that has not after 30 s (it waits
  // for what it is saving) is ended as a machine switched off would be.
  ::kill(program_->pid(), SIGTERM);
  if (!eventually([&] { return hasEnded(program_->pid()); }, std::chrono::seconds(30),
                  std::chrono::milliseconds(20)))
    ::kill(program_->pid(), SIGKILL);
  program_->wait();
  program_.reset();
  endLeftovers();
}

void Browserless::endLeftovers() const {
  // Its browsers run in process groups of their own; one that outlived it
  // (it was killed, or closing took too long) is known by its profile in
  // the test's folder.
  DIR* proc = ::opendir("/proc");
  if (!proc) return;
  const std::string mark = folder_ + "/tmp/";
  while (dirent* entry = ::readdir(proc)) {
    std::string pid = entry->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (commandLineOf(pid).find(mark) != std::string::npos) ::kill(std::stoi(pid), SIGKILL);
  }
  ::closedir(proc);
}

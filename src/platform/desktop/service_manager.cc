#include "platform/desktop/service_manager.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/path.h"
#include "base/reason.h"
#include "platform/plist/property_list.h"
#include "platform/system/file_system.h"
#include "platform/system/filter_process.h"
#include "platform/system/glib_handles.h"
#include "platform/system/process.h"

namespace platform {

namespace {

constexpr int LOAD_FAILED = 1;
constexpr int LOADER_MISSING = 127;
constexpr size_t MAX_UNIT_NAME = 240;  // systemd allows 255 including the suffix

bool hasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// A value for a path setting, which systemd reads back exactly: absolute,
// one line, no blanks at its ends (systemd trims them), not ending in a
// backslash (that continues the line, and path settings have no escapes),
// within PATH_MAX; "%" doubled for specifiers. Other paths cannot be written.
std::optional<std::string> unitPathValue(const std::string& path) {
  constexpr size_t MAX_PATH_LENGTH = 4095;
  if (!base::isAbsolutePath(path) || hasControlCharacter(path) || path.back() == ' ' ||
      path.back() == '\\' || path.size() > MAX_PATH_LENGTH)
    return std::nullopt;
  std::string out;
  for (char c : path) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

// Free text for Description=: one line, "%" doubled, no backslash at the
// end (which would continue the line).
std::string unitText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
      continue;
    }
    if (c == '%') out += '%';
    out += static_cast<char>(c);
  }
  while (!out.empty() && (out.back() == '\\' || out.back() == ' ')) out.pop_back();
  return out;
}

std::optional<std::vector<std::string>> stringArray(PlistRef array) {
  if (!array.isArray()) return std::nullopt;
  std::vector<std::string> out;
  for (PlistRef item : array.arrayItems()) {
    auto text = item.stringValue();
    if (!text) return std::nullopt;
    out.push_back(*text);
  }
  return out;
}

// A path unit that starts service whenever a watched path changes. Neither
// a start nor a trigger limit: systemd's defaults (5 starts in 10 s) would
// end the watch of a folder that is busy for a while.
std::string pathUnit(const std::string& description, const std::string& pathLines,
                     const std::string& service) {
  return "[Unit]\nDescription=" + description +
         "\n"
         "StartLimitIntervalSec=0\n"
         "\n"
         "[Path]\n" +
         pathLines + "Unit=" + service +
         ".service\n"
         "TriggerLimitIntervalSec=0\n"
         "\n"
         "[Install]\n"
         "WantedBy=default.target\n";
}

// The oneshot service of a watch: a run of the program with the setting
// that says what kind of run it is (SNAPGLYPH_WATCHED_RUN=1: it also takes
// what arrives while it works; the refresh's SNAPGLYPH_REFRESH_AFTER).
// SIGTERM's status (a watch removed during a run) is a clean end.
std::string serviceUnit(const std::string& description, const std::string& conditionLines,
                        const std::string& exec, bool atLogin,
                        const std::string& runSetting = "SNAPGLYPH_WATCHED_RUN=1") {
  return "[Unit]\nDescription=" + description +
         "\n"
         "StartLimitIntervalSec=0\n" +
         conditionLines +
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
         "Environment=DBUS_SESSION_BUS_ADDRESS=unix:path=%t/bus\n"
         "Environment=" +
         runSetting +
         "\n"
         "ExecStart=" +
         exec +
         "\n"
         "SuccessExitStatus=143\n" +
         (atLogin ? "\n[Install]\nWantedBy=default.target\n" : "");
}

// The daily run of a watch that makes stale icons again: caught up after
// the machine was off (Persistent), spread over an hour so that many watches
// do not start at once.
std::string refreshTimerUnit(const std::string& description, const std::string& service) {
  return "[Unit]\nDescription=Make the stale page icons of " + description +
         " again\n"
         "\n"
         "[Timer]\n"
         "OnCalendar=daily\n"
         "Persistent=true\n"
         "RandomizedDelaySec=1h\n"
         "Unit=" +
         service +
         ".service\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

}  // namespace

std::string systemdEscape(const std::string& text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == ':' || c == '_' || (c == '.' && i > 0);
    if (c == '/') {
      out += '-';
    } else if (plain) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string systemdQuoteArgument(const std::string& word) {
  std::string out = "\"";
  for (unsigned char c : word) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '%':
        out += "%%";
        break;
      case '$':
        out += "$$";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char* hex = "0123456789abcdef";
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::optional<SystemdUnits> unitsForLaunchAgent(const std::string& label,
                                                const std::vector<std::string>& programArguments,
                                                const std::vector<std::string>& watchPaths,
                                                std::string* reason, const WatchOptions& options) {
  if (programArguments.empty() || !base::isAbsolutePath(programArguments.front())) {
    base::setReason(reason, "the program is not an absolute path");
    return std::nullopt;
  }
  SystemdUnits units;
  units.name = systemdEscape(label);
  if (units.name.size() > MAX_UNIT_NAME) {
    // Very long paths: a name made from the label's digest stays unique.
    units.name = "org.dravik.snapGlyph." +
                 takeGString(g_compute_checksum_for_string(G_CHECKSUM_SHA256, label.c_str(), -1));
  }
  std::string description = unitText(watchPaths.empty() ? label : watchPaths.front());

  std::string exec;
  for (const std::string& word : programArguments) {
    if (!exec.empty()) exec += ' ';
    exec += systemdQuoteArgument(word);
  }
  std::string pathLines, conditionLines;
  for (const std::string& path : watchPaths) {
    auto value = unitPathValue(path);
    if (!value) {
      base::setReason(reason, "the watched path cannot be written into a systemd unit");
      return std::nullopt;
    }
    pathLines += "PathChanged=" + *value + "\n";
    // Any of several paths will do ("|"); a folder renamed or deleted skips
    // the run instead of leaving a failed unit.
    conditionLines +=
        "ConditionPathExists=" + std::string(watchPaths.size() > 1 ? "|" : "") + *value + "\n";
  }
  // The watch's service runs once right after loading and whenever the user
  // manager starts (files written while it was not running); the relay's
  // runs only when its path unit sees a change.
  std::string relay = units.name + "-relay";
  units.files = {
      {units.name + ".path",
       pathUnit("Watch " + description + " for new link files", pathLines, units.name)},
      {units.name + ".service",
       serviceUnit("snapGlyph icons for " + description, conditionLines, exec, true)},
      {relay + ".path",
       pathUnit("Watch " + description + " while the other watch's run ends", pathLines, relay)},
      {relay + ".service",
       serviceUnit("snapGlyph icons for " + description + " (relay)", conditionLines, exec, false)},
  };
  if (options.refreshAfterSeconds > 0) {
    std::string refresh = units.name + "-refresh";
    units.files.push_back({refresh + ".timer", refreshTimerUnit(description, refresh)});
    units.files.push_back(
        {refresh + ".service",
         serviceUnit(
             "snapGlyph stale icons of " + description, conditionLines, exec, false,
             "SNAPGLYPH_REFRESH_AFTER=" + std::to_string(options.refreshAfterSeconds) + "s")});
  }
  return units;
}

namespace {

// The watch's units' common name for an agent's label (as unitsForLaunchAgent
// names them).
std::string unitNameFor(const std::string& label) {
  std::string reason;
  auto units = unitsForLaunchAgent(label, {"/"}, {}, &reason);
  return units ? units->name : systemdEscape(label);
}

}  // namespace

std::string unitsStopCommandLine(const std::string& label) {
  std::string name = unitNameFor(label);
  std::string units;
  for (const char* unit : {".path", ".service", "-relay.path", "-relay.service"})
    units += " '" + name + unit + "'";
  // The refresh's timer where the watch has one.
  std::string timer = name + "-refresh.timer";
  if (fileExistsAtPath(base::appendingPathComponent(systemdUserUnitFolder(), timer)))
    units += " '" + timer + "'";
  return "On Linux, stop its watch first: systemctl --user disable --now" + units;
}

std::string loadFailureLine(const std::string& label, int status) {
  if (status == LOADER_MISSING)
    return "On Linux, watched folders need systemd's user manager (systemctl --user), which is "
           "not there.";
  return "On Linux, see why with: systemctl --user status '" + unitNameFor(label) + ".path'";
}

namespace {

// The user service this process runs in, by its cgroup (the last component
// of the path, "NAME.service"); "" outside one.
std::string ownService() {
  auto cgroups = readFileLimited("/proc/self/cgroup", 64 * 1024);
  if (!cgroups) return {};
  for (size_t start = 0; start < cgroups->size();) {
    size_t end = cgroups->find('\n', start);
    if (end == std::string::npos) end = cgroups->size();
    std::string line = cgroups->substr(start, end - start);
    start = end + 1;
    std::string name = line.substr(line.rfind('/') + 1);
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ".service") == 0) return name;
  }
  return {};
}

}  // namespace

void waitUntilTheOtherWatchWatches(double seconds, const std::function<bool()>& othersWait) {
  std::string own = ownService();
  constexpr const char* PREFIX = "org.dravik.snapGlyph.";
  if (own.rfind(PREFIX, 0) != 0) return;
  std::string stem = own.substr(0, own.size() - 8);
  const std::string relay = "-relay";
  bool isRelay = stem.size() > relay.size() &&
                 stem.compare(stem.size() - relay.size(), relay.size(), relay) == 0;
  std::string other = isRelay ? stem.substr(0, stem.size() - relay.size()) : stem + relay;
  std::string systemctl = takeGString(g_find_program_in_path("systemctl"));
  if (systemctl.empty()) return;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Not "its service is at work": a run that has just ended is that too
  // until the manager has seen it end.
  for (int delay = 5; std::chrono::steady_clock::now() < end; delay = std::min(delay * 2, 100)) {
    if (othersWait && othersWait()) return;
    auto state = runFilterProcess(
        systemctl, {"systemctl", "--user", "show", "-p", "SubState", "--value", other + ".path"},
        "", FilterLimits{});
    if (!state) return;
    if (*state == "waiting\n") return;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
}

std::string systemdUserUnitFolder() {
  return base::appendingPathComponent(base::xdgFolder("XDG_CONFIG_HOME", ".config"),
                                      "systemd/user");
}

int loadLaunchAgent(const std::string& agentFilePath, const WatchOptions& options) {
  auto agent = dictionaryWithContentsOfFile(agentFilePath);
  if (!agent) return LOAD_FAILED;
  auto label = agent->root().objectForKey("Label").stringValue();
  auto program = stringArray(agent->root().objectForKey("ProgramArguments"));
  auto watch = stringArray(agent->root().objectForKey("WatchPaths"));
  if (!label || !program || !watch) return LOAD_FAILED;
  // The units are named after the agent's file, which is unique where two
  // paths share a label.
  std::string stem = base::lastPathComponent(agentFilePath);
  if (stem.size() > 6 && stem.compare(stem.size() - 6, 6, ".plist") == 0)
    stem.resize(stem.size() - 6);
  std::string reason;
  auto units = unitsForLaunchAgent(stem, *program, *watch, &reason, options);
  if (!units) return LOAD_FAILED;

  std::string folder = systemdUserUnitFolder();
  if (!createFolderWithParents(folder, false, &reason)) return LOAD_FAILED;
  for (const SystemdUnit& unit : units->files)
    if (!writeFileAtomically(base::appendingPathComponent(folder, unit.fileName), unit.text,
                             &reason))
      return LOAD_FAILED;

  ProcessOptions quiet;
  quiet.discardOutput = true;
  std::vector<std::string> enable = {
      "systemctl", "--user", "enable", "--now", units->name + ".path", units->name + "-relay.path"};
  if (options.refreshAfterSeconds > 0) enable.push_back(units->name + "-refresh.timer");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"systemctl", "--user", "daemon-reload"}, enable,
        // The first run, for the files already there; not waited for.
        std::vector<std::string>{"systemctl", "--user", "enable", "--now", "--no-block",
                                 units->name + ".service"}}) {
    ProcessResult result = runProcess(command, quiet);
    if (!result.started) return LOADER_MISSING;
    if (result.signaled) return LOAD_FAILED;
    if (result.exitStatus != 0) return result.exitStatus;
  }
  return 0;
}

}  // namespace platform

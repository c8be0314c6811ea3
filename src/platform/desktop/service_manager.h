// Loading a launch agent on Linux: systemd's user manager runs it. The agent
// file (a launchd property list) is turned into .path units that watch the
// agent's WatchPaths and oneshot .services that run its ProgramArguments
// (SystemdUnits), written to $XDG_CONFIG_HOME/systemd/user/, then `systemctl
// --user daemon-reload`, `systemctl --user enable --now` of the path units and
// `systemctl --user enable --now --no-block NAME.service` (the first run) are run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct SystemdUnit {
  std::string fileName, text;
};

// The units of one watch. systemd stops watching a path while the service it
// starts runs, so changes in the moment between a run's last look at the
// folder and its end would be seen by no one: a second pair, the relay
// (NAME-relay.path and .service), watches the same paths and starts the same
// program, so that one of the two always watches. Runs on one folder wait for
// each other (the folder's lock), so a second run only finds what the first
// could not see.
struct SystemdUnits {
  std::string name;  // the common name of the watch's units, without ".path" / ".service"
  // NAME.path, NAME.service, NAME-relay.path, NAME-relay.service, and the
  // refresh's NAME-refresh.timer and NAME-refresh.service when asked for.
  std::vector<SystemdUnit> files;
};

// systemd's unit-name escaping of a text (as `systemd-escape` does): "/" becomes
// "-", and every byte outside [A-Za-z0-9:_.] (and a leading ".") becomes \xNN.
std::string systemdEscape(const std::string& text);

// One ExecStart= word: double-quoted, with backslash, quote and control
// characters escaped, "%" doubled for specifiers and "$" doubled for variables.
std::string systemdQuoteArgument(const std::string& word);

// What a watch is asked for beyond its runs on changes.
struct WatchOptions {
  // Above 0: a timer (NAME-refresh.timer, daily, caught up after the
  // machine was off) runs the program on the folder with
  // SNAPGLYPH_REFRESH_AFTER set to this many seconds (NAME-refresh.service).
  uint64_t refreshAfterSeconds = 0;
};

// The units for an agent, named after label (the agent file's name without
// ".plist"); absent (with the reason) when a value cannot be
// written into a unit file safely (a path with a line break or another control
// character, or with leading or trailing blanks, or not absolute).
std::optional<SystemdUnits> unitsForLaunchAgent(const std::string& label,
                                                const std::vector<std::string>& programArguments,
                                                const std::vector<std::string>& watchPaths,
                                                std::string* reason,
                                                const WatchOptions& options = {});

// Loads the agent file; returns the loader's exit status: 0 when loaded, above
// 0 when the file cannot be turned into units, systemctl is missing (127) or
// it fails (its own status).
int loadLaunchAgent(const std::string& agentFilePath, const WatchOptions& options = {});

// What a Linux user does instead of what the texts about launchctl say (a
// line each, without its end): for an agent whose file exists already (how to stop its
// watch), and for one the loader could not load (its exit status).
std::string unitsStopCommandLine(const std::string& label);
std::string loadFailureLine(const std::string& label, int status);

// For a run that a watch's service started (either pair's): waits, at most
// seconds, until the folder is watched beyond this run: the other pair's
// path unit waits for changes again, or another run waits for the folder
// (othersWait; it looks once this run has ended). A file written after this
// run's last look is then seen. Returns at once outside such a service, or
// when systemctl cannot be asked.
void waitUntilTheOtherWatchWatches(double seconds, const std::function<bool()>& othersWait);

// The folder the units are written to.
std::string systemdUserUnitFolder();

}  // namespace platform

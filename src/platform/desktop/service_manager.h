// Loading a launch agent on Linux: systemd's user manager runs it. The agent
// file (a launchd property list) is turned into a .path unit that watches the
// agent's WatchPaths and a oneshot .service that runs its ProgramArguments,
// written to $XDG_CONFIG_HOME/systemd/user/, then `systemctl --user
// daemon-reload` and `systemctl --user enable --now NAME.path` are run.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct SystemdUnits {
  std::string name;  // the units' common name, without ".path" / ".service"
  std::string pathUnit, serviceUnit;
};

// systemd's unit-name escaping of a text (as `systemd-escape` does): "/" becomes
// "-", and every byte outside [A-Za-z0-9:_.] (and a leading ".") becomes \xNN.
std::string systemdEscape(const std::string& text);

// One ExecStart= word: double-quoted, with backslash, quote and control
// characters escaped, "%" doubled for specifiers and "$" doubled for variables.
std::string systemdQuoteArgument(const std::string& word);

// The two units for an agent; absent (with the reason) when a value cannot be
// written into a unit file safely (a path with a line break or another control
// character, or with leading or trailing blanks, or not absolute).
std::optional<SystemdUnits> unitsForLaunchAgent(const std::string& label,
                                                const std::vector<std::string>& programArguments,
                                                const std::vector<std::string>& watchPaths,
                                                std::string* reason);

// Loads the agent file; returns the loader's exit status: 0 when loaded, above
// 0 when the file cannot be turned into units, systemctl is missing (127) or
// it fails (its own status).
int loadLaunchAgent(const std::string& agentFilePath);

// The folder the units are written to.
std::string systemdUserUnitFolder();

}  // namespace platform

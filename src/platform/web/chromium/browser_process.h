// The headless Chromium process of a run: the configured binary or one found
// on PATH, started with a fresh private profile folder (in the temporary
// folder, or where the browser's socket path stays short enough) and the DevTools
// pipe on fds 3 (commands in) and 4 (messages out). Its own output goes to a
// log file in the profile folder, never to the user's terminal, and its
// temporary files go inside the profile folder too. The folder carries the
// owner's process id, so a later run removes it when a killed run left it.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>

#include "platform/system/unique_fd.h"

namespace platform::chromium {

class BrowserProcess {
 public:
  BrowserProcess() = default;
  BrowserProcess(const BrowserProcess&) = delete;
  BrowserProcess& operator=(const BrowserProcess&) = delete;
  ~BrowserProcess();

  // Starts the browser: configuredBinary ("" to look on PATH) with the
  // user's extraFlags (split as a shell would, never run through one). On
  // failure returns false with the reason. scriptsEnabled false turns
  // JavaScript off for every page of the browser.
  bool start(bool scriptsEnabled, const std::string& configuredBinary,
             const std::string& extraFlags, std::string* reason);

  // Our ends of the pipe: write commands to commandFd, read messages from messageFd.
  UniqueFd takeCommandFd() { return std::move(commandFd_); }
  UniqueFd takeMessageFd() { return std::move(messageFd_); }

  // Waits up to graceSeconds for the browser to exit (after Browser.close or
  // closing the pipe), then kills its process group; removes the profile folder.
  void stop(double graceSeconds);

  pid_t pid() const { return pid_; }
  // What the browser printed (for diagnostics), at most the last 4 KiB.
  std::string logTail() const;

 private:
  pid_t pid_ = -1;
  std::string profileDir_;
  UniqueFd commandFd_, messageFd_;
};

// The browser binary: the configured one when given (absent when it is no
// executable file), else the first of chromium-headless-shell,
// chrome-headless-shell, chromium, chromium-browser and google-chrome on PATH.
std::optional<std::string> findBrowserBinary(const std::string& configured);

// Removes the profile folders in tmpDir that runs of this user left behind
// when they were killed (their owner process is gone). Returns how many.
int removeAbandonedProfiles(const std::string& tmpDir);

// Prefix of the profile folders' names.
inline constexpr const char* PROFILE_PREFIX = "snapGlyph-browser-";

}  // namespace platform::chromium

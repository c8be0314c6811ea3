// What the run's browser engine (web_engine.h) is given, in a header of its
// own so that the engine's pool can take it without the engine's face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What the engine is given: the run's settings and what was read off the
// machine, all taken at the program's start.
struct WebEngineSettings {
  // Browsers of the run's own; browsers elsewhere (remoteAddresses) replace them.
  size_t browsers = 1;
  // The cores the run may use (0: unknown). Where they are fewer than the
  // pages its own browsers may load at once, the bound follows how busy
  // they are (loading_bound.h).
  unsigned cores = 0;
  // DevTools addresses of browsers elsewhere (remote_endpoint.h).
  std::vector<std::string> remoteAddresses;
  // Sessions opened at each of them. Absent: one, and at a browser service
  // (a browser for each session) more while pages wait, until it refuses one.
  std::optional<size_t> sessionsPerAddress;
  // Pages loading at once, and pages open at once (loading, or waiting for
  // their delay or capture): over the run's own browsers, or per address
  // of a browser elsewhere. Absent: the engine's defaults.
  std::optional<size_t> maxPages, maxOpenPages;
  // How long a page may take to open, load and settle.
  double pageTimeoutSeconds = 60;
  // Whether link files may name file: pages.
  bool allowFileURLs = false;
  // Whether consent dialogs are hidden before a capture.
  bool hideConsentDialogs = true;
  // The browser binary ("" to look on PATH), further flags of the user's
  // (split as a shell would), and a file of further trusted certificates
  // for browsers elsewhere ("" for none).
  std::string chromePath, browserFlags, extraCertificates;
  // How long a browser elsewhere may keep its WebSocket's upgrade waiting
  // (a service's queue) before the address counts as not answering.
  double browserQueueSeconds = 120;
  // The user's languages, best first (Accept-Language, navigator.languages).
  std::vector<std::string> languages{"en-US"};
  // The colour scheme pages see; absent: the desktop's, asked when the
  // first browser starts (a run that loads nothing asks nothing).
  std::optional<bool> darkColorScheme;
};

// Browsers of the run's own for a machine: 3 from 12 cores with 6 GiB
// available, 2 from 8 cores with 4 GiB, else 1 (memory 0: unknown, not a
// bound). Measured on 100 real pages (bench/journal.md, "Browsers by cores").
size_t browserPoolSizeFor(unsigned cores, uint64_t availableMemory);

// Told once when no browser can be started (atStart) or one quits during
// the run, with the reason and the end of the browser's own output.
using WebEngineFailureReporter =
    std::function<void(bool atStart, const std::string& reason, const std::string& browserLog)>;

}  // namespace platform

// A browser "on another machine" for a test: headless Chromium started on
// 127.0.0.1 with a DevTools port of its own (read from its
// DevToolsActivePort file), as a user would start one for a farm. The test
// can look into it (its tabs, its browser contexts) and kill it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/web/chromium/json_fields.h"
#include "support/run_program.h"

class RemoteBrowser {
 public:
  // Starts it with its profile (and its log) in folder, which must exist;
  // stops the test when it does not come up.
  explicit RemoteBrowser(const std::string& folder);
  RemoteBrowser(const RemoteBrowser&) = delete;
  RemoteBrowser& operator=(const RemoteBrowser&) = delete;

  int port() const { return port_; }
  // http://127.0.0.1:<port>, for discovery through /json/version.
  std::string httpAddress() const;
  // ws://127.0.0.1:<port>/devtools/browser/<id>.
  std::string webSocketAddress() const;
  // The path of the WebSocket address (/devtools/browser/<id>).
  const std::string& webSocketPath() const { return path_; }

  // The ids of the tabs it has open.
  std::vector<std::string> tabs() const;
  // Opens a tab showing about:blank.
  void openTab() const;
  // The answer ("result") to one DevTools command sent over a connection
  // of the test's own; null when none came within 20 s.
  platform::chromium::Json command(const std::string& method,
                                   const platform::chromium::Json& params = {}) const;

  // Kills the browser and all its processes at once (as a machine that is
  // switched off), and waits until they have gone.
  void kill();

 private:
  std::unique_ptr<RunningProgram> program_;
  int port_ = 0;
  std::string path_;
};

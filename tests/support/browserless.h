// A browser service for a test: browserless (installed from npm into the
// build folder by scripts/install-browserless) on 127.0.0.1, with a token,
// running the system's headless shell. Its settings (CONCURRENT, QUEUED,
// TIMEOUT, ...) are the test's; everything it writes stays in the test's
// folder, and every process it started is gone when it is.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "support/run_program.h"

class Browserless {
 public:
  // Why browserless cannot run here ("" when it can): not installed, or no
  // node. A test skips with it.
  static std::string whyNotAvailable();

  // Starts it with its files in folder, which must exist; stops the test
  // when it does not come up.
  Browserless(const std::string& folder, const std::map<std::string, std::string>& settings);
  Browserless(const Browserless&) = delete;
  Browserless& operator=(const Browserless&) = delete;
  ~Browserless();

  int port() const { return port_; }
  static constexpr const char* TOKEN = "suite-token";
  // http://127.0.0.1:<port>?token=..., the address a user names.
  std::string address() const;
  // Stops it as its operator would (SIGTERM: it closes its browsers and
  // ends) and waits until it and its browsers have gone.
  void stop();

 private:
  void endLeftovers() const;

  std::string folder_;
  std::unique_ptr<RunningProgram> program_;
  int port_ = 0;
};

// nginx for one test: in the foreground, one process, everything it writes
// (logs, temporary files, its pid) inside a folder of the test's own.
#pragma once

#include <sys/types.h>
#include <memory>
#include <string>

#include "support/run_program.h"

class LocalNginx {
 public:
  // Starts nginx with http, the inside of its http { } block (types, server
  // blocks), under folder (created when missing); returns once something
  // accepts connections on 127.0.0.1:port, else stops the test with nginx's
  // error log.
  LocalNginx(const std::string& folder, const std::string& http, int port);
  LocalNginx(const LocalNginx&) = delete;
  LocalNginx& operator=(const LocalNginx&) = delete;

  pid_t pid() const { return program_->pid(); }
  std::string errorLog() const;

 private:
  std::string folder_;
  std::unique_ptr<RunningProgram> program_;
};

// Whether something accepts TCP connections on 127.0.0.1:port.
bool acceptsConnections(int port);

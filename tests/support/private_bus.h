// A session bus of one test's own (dbus-daemon with the standard session
// configuration, so services such as the GIO metadata daemon start on it when
// asked for), for tests that stop a bus service and must not disturb the
// tests that run beside them. It comes with a data folder of its own
// (XDG_DATA_HOME), because the metadata daemon keeps its database there and
// two daemons must never share one. Stopped, with the services it started,
// when destroyed.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/run_program.h"

class PrivateSessionBus {
 public:
  // Starts the bus with its socket in folder. The services it starts get
  // the test's environment with the data folder and the settings in env.
  explicit PrivateSessionBus(const std::string& folder,
                             const std::map<std::string, std::optional<std::string>>& env = {});
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // The value for DBUS_SESSION_BUS_ADDRESS; "" when the bus did not start.
  const std::string& address() const { return address_; }
  // The value for XDG_DATA_HOME of every program that uses the bus.
  const std::string& dataHome() const { return dataHome_; }
  // The two settings above, for a program's environment.
  std::map<std::string, std::optional<std::string>> environment() const;
  // Makes this process use the bus and its data folder from now on (before
  // its first use of GIO).
  void useInThisProcess() const;
  // The process id of the owner of a bus name (such as "org.gtk.vfs.Metadata"),
  // or -1.
  pid_t ownerOf(const std::string& name) const;

 private:
  std::string address_, dataHome_;
  std::unique_ptr<RunningProgram> daemon_;
};

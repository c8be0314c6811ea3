/*
 * Runs a dbus-daemon on a socket in the test's folder and hands out the two environment variables
 * that lead programs to it and to its data folder. The daemon lives as long as the object, and
 * ownerOf() questions it through the gdbus tool.
 */
#include "support/private_bus.h"

#include <cstdlib>
#include <thread>

#include "platform/system/file_system.h"
#include "support/eventually.h"

PrivateSessionBus::PrivateSessionBus(const std::string& folder,
                                     const std::map<std::string, std::optional<std::string>>& env)
    : dataHome_(folder + "/data") {
  platform::createFolderWithParents(dataHome_, true, nullptr);
  std::string socket = folder + "/bus";
  ProgramOptions options;
  options.env = env;
  // Set after env is copied, so it wins over an XDG_DATA_HOME given there.
  options.env["XDG_DATA_HOME"] = dataHome_;  // what the services it starts use
  // With --nofork the daemon stays the direct child, whose process group RunningProgram kills on
  // destruction.
  daemon_ = std::make_unique<RunningProgram>(
      std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                               "--address=unix:path=" + socket},
      options);
  if (eventually([&] { return platform::fileExistsAtPath(socket); }))
    address_ = "unix:path=" + socket;
}

PrivateSessionBus::~PrivateSessionBus() = default;  // the daemon's group is killed

std::map<std::string, std::optional<std::string>> PrivateSessionBus::environment() const {
  return {{"DBUS_SESSION_BUS_ADDRESS", address_}, {"XDG_DATA_HOME", dataHome_}};
}

// The destructor does not restore these variables, so they outlive the bus.
void PrivateSessionBus::useInThisProcess() const {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
}

pid_t PrivateSessionBus::ownerOf(const std::string& name) const {
  ProgramOptions options;
  options.env = environment();
  ProgramResult owner =
      runProgram({"/usr/bin/gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                  "--object-path", "/org/freedesktop/DBus", "--method",
                  "org.freedesktop.DBus.GetConnectionUnixProcessID", name},
                 options);
  // In the example the match is at 1 and "uint32 " is 7 characters long, so the number is read
  // from 8. Output without that text, as when the name has no owner, gives -1.
  size_t at = owner.out.find("uint32 ");  // "(uint32 1234,)"
  return at == std::string::npos ? -1 : std::atoi(owner.out.c_str() + at + 7);
}

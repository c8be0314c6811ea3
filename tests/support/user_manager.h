// A real systemd user manager (systemd --user, with its session bus, the GIO
// metadata daemon and a journal) for one test, run for a test user that the
// suite adds ("snapglyph-test") in a fresh home of its own. Needs root and a
// cgroup hierarchy to delegate; where the machine has neither, available()
// is false and whyNot() says why (the test skips). The manager, its units
// and its journal daemon are stopped when the object goes, and also when the
// test process dies (the manager's starter is told by the kernel).
//
// Only one test at a time may run one (they share the user and its runtime
// folder): the suite gives these tests a resource lock of their own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/run_program.h"

// The suite's test user (added once per machine, as root): false when it
// cannot be had (not root).
bool testUserIds(uid_t* uid, gid_t* gid);

class UserManager {
 public:
  UserManager();
  ~UserManager();
  UserManager(const UserManager&) = delete;
  UserManager& operator=(const UserManager&) = delete;

  bool available() const { return pid_ > 0; }
  const std::string& whyNot() const { return whyNot_; }

  // The user's home folder (removed at the end).
  const std::string& home() const { return home_; }
  uid_t uid() const { return uid_; }

  // Runs a program as the user inside the manager's world: its runtime
  // folder, its session bus, no other environment than that and env.
  ProgramResult run(const std::vector<std::string>& argv, const ProgramOptions& options = {});
  // Writes a file as the user (created or replaced in place, in one write).
  void writeFile(const std::string& path, const std::string& text);

  // systemctl --user with these arguments; its standard output.
  std::string systemctl(const std::vector<std::string>& arguments);
  // The manager's journal lines about the unit (its own output among them).
  std::string journal(const std::string& unit);
  // The same for several units, in the order of time, with their times when timed.
  std::string journal(const std::vector<std::string>& units, bool timed);

  // Stops the manager (its units stop with it), as a logout does; run()
  // still runs programs as the user meanwhile.
  void stop();
  // Starts it again, as a login does; false when it did not come up.
  bool start();

 private:
  std::string state_, home_, whyNot_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  pid_t starter_ = -1;  // the script that runs the manager
  pid_t pid_ = -1;      // the manager
};

/*
 * Keeps a lasting log of actions and, for the object's lifetime, three temporary files through
 * which runs hand back their output, errors and report. The constructor creates those files and
 * the destructor removes them. An action starts with begin, which makes the log's folder and moves
 * a large log aside; the take methods then read what a run left, and takeOutput also copies it
 * into the log. Log failures are silent, so they don't stop an action.
 */
#include "actions/action_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/path.h"
#include "base/write_all.h"
#include "platform/system/file_system.h"

namespace actions {

namespace {

// Checked only in begin, so one long entry can carry the log past it.
constexpr off_t LOG_LIMIT = 1 << 20;
constexpr size_t OUTPUT_LIMIT = 16 << 20;

// mkstemps fills in the X's within path itself and creates the file for this user alone; the
// suffix length tells it where they end. On failure /dev/null stands in, so a run can still be
// given a path to write to.
std::string privateTemporaryFile(const char* suffix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/snapglyph-action-XXXXXX" + suffix;
  int fd = ::mkstemps(path.data(), static_cast<int>(std::strlen(suffix)));
  if (fd < 0) return "/dev/null";
  ::close(fd);
  return path;
}

}  // namespace

ActionLog::ActionLog()
    : file_(base::appendingPathComponent(base::xdgFolder("XDG_STATE_HOME", ".local/state"),
                                         "snapGlyph/actions.log")),
      outFile_(privateTemporaryFile(".out")),
      errFile_(privateTemporaryFile(".err")),
      reportFile_(privateTemporaryFile(".report")) {}

ActionLog::~ActionLog() {
  for (const std::string& path : {outFile_, errFile_, reportFile_})
    if (path != "/dev/null") ::unlink(path.c_str());
}

void ActionLog::begin(const std::string& action, const std::vector<std::string>& paths) {
  std::string reason;
  platform::createFolderWithParents(base::deletingLastPathComponent(file_), true, &reason);
  struct stat info {};
  // The rename replaces an earlier .old file, so at most one older part is kept.
  if (::stat(file_.c_str(), &info) == 0 && info.st_size > LOG_LIMIT)
    std::rename(file_.c_str(), (file_ + ".old").c_str());
  char when[32] = "";
  std::time_t now = std::time(nullptr);
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  std::string line = std::string("== ") + when + " " + action;
  for (const std::string& path : paths) line += " " + path;
  append(line + "\n");
}

std::pair<std::string, std::string> ActionLog::takeOutput(const std::vector<std::string>& argv) {
  auto out = platform::readFileLimited(outFile_, OUTPUT_LIMIT);
  auto err = platform::readFileLimited(errFile_, OUTPUT_LIMIT);
  std::string command = "$";
  for (const std::string& word : argv) command += " " + word;
  // Errors follow all of the standard output, whatever order they were printed in.
  append(command + "\n" + out.value_or("") + err.value_or(""));
  return {out.value_or(""), err.value_or("")};
}

std::string ActionLog::takeReport() {
  auto report = platform::readFileLimited(reportFile_, OUTPUT_LIMIT);
  // Emptied only after reading, and kept in place because the next run uses the same path.
  if (reportFile_ != "/dev/null") (void)!::truncate(reportFile_.c_str(), 0);
  return report.value_or("");
}

void ActionLog::note(const std::string& line) {
  append(line + "\n");
}

void ActionLog::append(const std::string& text) {
  // Opened afresh for each text, so writing goes to a new file after begin has renamed the old
  // one.
  int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  base::writeAll(fd, text);
  ::close(fd);
}

}  // namespace actions

// The log of the file-manager actions, $XDG_STATE_HOME/snapGlyph/actions.log
// (by default ~/.local/state/snapGlyph/actions.log): for each action, when
// and on what it ran, and everything the runs it started printed. The
// notice of a failed action points here. Kept for the user alone (0600) and
// short: past 1 MiB it starts anew, the older part kept as actions.log.old.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace actions {

class ActionLog {
 public:
  ActionLog();
  ~ActionLog();
  ActionLog(const ActionLog&) = delete;
  ActionLog& operator=(const ActionLog&) = delete;

  const std::string& file() const { return file_; }

  // Starts the entry of one action.
  void begin(const std::string& action, const std::vector<std::string>& paths);
  // Where a run writes its standard output and error (private temporary files).
  const std::string& outputFile() const { return outFile_; }
  const std::string& errorFile() const { return errFile_; }
  // The run report a run appends to (iconify/run_report.h), and what the
  // last run wrote there; the file is emptied for the next.
  const std::string& reportFile() const { return reportFile_; }
  std::string takeReport();
  // What the run of argv wrote there, added to the log; the files are emptied.
  std::pair<std::string, std::string> takeOutput(const std::vector<std::string>& argv);
  // A line of its own in the log.
  void note(const std::string& line);

 private:
  void append(const std::string& text);

  std::string file_, outFile_, errFile_, reportFile_;
};

}  // namespace actions

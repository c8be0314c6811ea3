/*
 * Turns the report of one snapGlyph run into counts and named failures, adds such tallies together
 * and words the sum for a notice. The report decides first; exit status and error output matter
 * only when it names no failure.
 */
#include "actions/run_tally.h"

#include <map>

#include "base/path.h"
#include "iconify/run_report.h"

namespace actions {

namespace {

std::string firstLineOf(std::string_view text) {
  // Blank lines are skipped: "\n\nno page\nmore" gives "no page". Without a newline, end is npos
  // and substr takes all that is left.
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty()) return std::string(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace

void RunTally::add(const RunTally& other) {
  iconsSet += other.iconsSet;
  skipped += other.skipped;
  failures.insert(failures.end(), other.failures.begin(), other.failures.end());
}

RunTally tallyOfRun(std::string_view report, std::string_view err, int exitStatus) {
  std::vector<iconify::ReportedFile> files = iconify::parseRunReport(report);
  // The last record of each path is what became of that file.
  std::map<std::string_view, const iconify::ReportedFile*> last;
  // Keys and pointers refer into files, which must stay unchanged while the map is used.
  for (const iconify::ReportedFile& file : files) last[file.path] = &file;
  RunTally tally;
  for (const iconify::ReportedFile& file : files) {
    // Compares addresses, not contents: if a path failed and then got its icon, only the second
    // record is counted.
    if (last[file.path] != &file) continue;
    switch (file.outcome) {
      case iconify::FileOutcome::IconSet:
        ++tally.iconsSet;
        break;
      case iconify::FileOutcome::PassedOver:
        ++tally.skipped;
        break;
      case iconify::FileOutcome::Failed:
        tally.failures.push_back({base::lastPathComponent(file.path), file.reason});
        break;
    }
  }
  if (exitStatus != 0 && tally.failures.empty()) {
    std::string firstLine = firstLineOf(err);
    // The empty name marks a failure of the whole run; the caller puts the name of what it ran on
    // there.
    tally.failures.push_back({"", firstLine.empty()
                                      ? "snapGlyph ended with status " + std::to_string(exitStatus)
                                      : firstLine});
  }
  return tally;
}

std::string summaryOf(const RunTally& tally) {
  if (tally.iconsSet == 0 && tally.failures.empty() && tally.skipped == 0)
    return "No link files found";
  // The icon count is given even at zero, as in "0 page icons set, 2 failed".
  std::string text =
      std::to_string(tally.iconsSet) + (tally.iconsSet == 1 ? " page icon set" : " page icons set");
  if (!tally.failures.empty()) text += ", " + std::to_string(tally.failures.size()) + " failed";
  if (tally.skipped != 0) text += ", " + std::to_string(tally.skipped) + " skipped";
  return text;
}

}  // namespace actions

// What a run of snapGlyph started by a file-manager action did, read from
// the run report it wrote (iconify/run_report.h): one record for each icon
// set, each file passed over and each file that failed with its reason. A
// run that could not start at all writes no record; what it printed on
// standard error then says why.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace actions {

struct Failure {
  std::string name;    // the file's name, or "" when the run itself failed
  std::string reason;  // the first line that says why
};

struct RunTally {
  size_t iconsSet = 0;
  size_t skipped = 0;
  std::vector<Failure> failures;

  void add(const RunTally& other);
};

// The tally of one run from its run report and its standard error. A file
// named more than once counts once, by its last record. A run that ended
// with a non-zero status and reported no failure counts as one failure,
// with the first line of its error output as the reason.
RunTally tallyOfRun(std::string_view report, std::string_view err, int exitStatus);

// "12 page icons set, 1 failed" (", 2 skipped" when files were passed over);
// "No link files found" when there was nothing to do.
std::string summaryOf(const RunTally& tally);

}  // namespace actions

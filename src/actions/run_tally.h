// What a run of snapGlyph started by a file-manager action did, read back
// from what it printed with -v: " -> done: PATH" for each icon set, "File
// already has a custom icon: PATH" for each file passed over, and on
// standard error " -> FAIL: ..." or " -> cannot get URL for: PATH" (with the
// indented lines that follow) for each file that failed, or an "Error: ..."
// when the run could not start at all.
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

// The tally of one run from its standard output and error. A run that ended
// with a non-zero status and named no failure counts as one failure, with
// the first line of its error output as the reason.
RunTally tallyOfRun(std::string_view out, std::string_view err, int exitStatus);

// "12 page icons set, 1 failed" (", 2 skipped" when files were passed over);
// "No link files found" when there was nothing to do.
std::string summaryOf(const RunTally& tally);

}  // namespace actions

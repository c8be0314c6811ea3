// What a file-manager action tells of the runs it started: read from the
// run reports they wrote, and said in one line.
#include <gtest/gtest.h>

#include "actions/run_tally.h"
#include "iconify/run_report.h"

namespace {

using iconify::FileOutcome;

// Records are joined with nothing between them, so a reader has to find where one ends from the
// record itself. An empty list gives an empty report.
std::string reportOf(const std::vector<iconify::ReportedFile>& files) {
  std::string report;
  for (const auto& file : files) report += iconify::runReportRecord(file);
  return report;
}

// One run and what must be made of it. report, err and status go to tallyOfRun(); set, skipped,
// failures and summary are what must come back. The rows fill these by position, so a new field in
// the middle shifts the values after it.
struct Case {
  const char* what;
  std::string report, err;
  int status;
  size_t set, skipped;
  std::vector<actions::Failure> failures;
  std::string summary;
};

}  // namespace

// Each row is tallied on its own; the end of the test then adds two tallies together. A reported
// failure keeps only the last part of its path as its name. When the run itself failed without
// reporting a failure, the tally gets one failure with an empty name, whose reason is the first
// line of err that is not blank or, with err empty, the exit status.
TEST(ActionResults, RunsAreTalliedFromTheirReports) {
  // Shared by the killed run, the cut record and the sum at the end, so a change to its path or
  // outcome changes what those three must give.
  const std::string oneSet = reportOf({{FileOutcome::IconSet, "/l/a.webloc", ""}});
  const Case cases[] = {
      {"icons set and a file passed over",
       reportOf({{FileOutcome::IconSet, "/l/a.webloc", ""},
                 {FileOutcome::PassedOver, "/l/b.url", ""},
                 {FileOutcome::IconSet, "/l/c d.desktop", ""}}),
       "",
       0,
       2,
       1,
       {},
       "2 page icons set, 1 skipped"},
      {"failures: each file's name and why, whatever was printed",
       reportOf({{FileOutcome::IconSet, "/l/a.webloc", ""},
                 {FileOutcome::Failed, "/l/x.webloc", "Could not connect to the server."},
                 {FileOutcome::Failed, "/l/locked.url", "Server requests authentication."},
                 {FileOutcome::Failed, "/l/gone.desktop",
                  "Cannot find file. Must have been moved to another volume or deleted."}}),
       "Error: something printed on standard error\n",
       1,
       1,
       0,
       {{"x.webloc", "Could not connect to the server."},
        {"locked.url", "Server requests authentication."},
        {"gone.desktop", "Cannot find file. Must have been moved to another volume or deleted."}},
       "1 page icon set, 3 failed"},
      {"a run that could not start: its first error line",
       "",
       "\nError: provided path does not exist:\n/gone\n\n",
       1,
       0,
       0,
       {{"", "Error: provided path does not exist:"}},
       "0 page icons set, 1 failed"},
      {"a run killed without a word",
       oneSet,
       "",
       128,
       1,
       0,
       {{"", "snapGlyph ended with status 128"}},
       "1 page icon set, 1 failed"},
      {"a file named twice counts once, by what became of it last",
       reportOf({{FileOutcome::Failed, "/l/a.webloc", "no icon was set"},
                 {FileOutcome::IconSet, "/l/a.webloc", ""},
                 {FileOutcome::IconSet, "/l/b.webloc", ""},
                 {FileOutcome::IconSet, "/l/b.webloc", ""}}),
       "",
       0,
       2,
       0,
       {},
       "2 page icons set"},
      {"a record cut short by a killed run is left out",
       oneSet + iconify::runReportRecord({FileOutcome::IconSet, "/l/b.webloc", ""}).substr(0, 8),
       "",
       0,
       1,
       0,
       {},
       "1 page icon set"},
      {"nothing to do", "", "", 0, 0, 0, {}, "No link files found"},
  };
  for (const Case& c : cases) {
    actions::RunTally tally = actions::tallyOfRun(c.report, c.err, c.status);
    EXPECT_EQ(tally.iconsSet, c.set) << c.what;
    EXPECT_EQ(tally.skipped, c.skipped) << c.what;
    // The sizes must agree before the loop below, which indexes the tally's failures by the
    // expected count.
    ASSERT_EQ(tally.failures.size(), c.failures.size()) << c.what;
    // Compared by position: failures must keep the order of their records in the report.
    for (size_t i = 0; i < c.failures.size(); ++i) {
      EXPECT_EQ(tally.failures[i].name, c.failures[i].name) << c.what;
      EXPECT_EQ(tally.failures[i].reason, c.failures[i].reason) << c.what;
    }
    EXPECT_EQ(actions::summaryOf(tally), c.summary) << c.what;
  }
  // The runs of one action add up.
  actions::RunTally all = actions::tallyOfRun(oneSet, "", 0);
  // /m/a.webloc has the same file name as /l/a.webloc in oneSet but belongs to another run, so
  // both count: 1 + 1 icons set. The failure comes from its record, although the status given is
  // 0.
  all.add(actions::tallyOfRun(reportOf({{FileOutcome::IconSet, "/m/a.webloc", ""},
                                        {FileOutcome::Failed, "/m/c.webloc", "e"}}),
                              "", 0));
  EXPECT_EQ(actions::summaryOf(all), "2 page icons set, 1 failed");
}

TEST(ActionResults, AnyFileNameReadsBack) {
  // The path holds a line break, a tab, an arrow and a colon, and the reason holds quotes and a
  // last line break: a format split at such characters would not give them back unchanged.
  const iconify::ReportedFile written{FileOutcome::Failed, "/l/two\nlines\t -> done: x.webloc",
                                      "why: \"quoted\"\n"};
  // What follows the whole record is no record: seven letters and three NUL bytes. It must neither
  // add a second entry nor spoil the first.
  auto files =
      iconify::parseRunReport(iconify::runReportRecord(written) + "unknown" + std::string(3, '\0'));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].outcome, written.outcome);
  EXPECT_EQ(files[0].path, written.path);
  EXPECT_EQ(files[0].reason, written.reason);
}

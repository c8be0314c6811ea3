// What a file-manager action tells of the runs it started: read back from
// their output, and said in one line.
#include <gtest/gtest.h>

#include "actions/run_tally.h"

namespace {

struct Case {
  const char* what;
  std::string out, err;
  int status;
  size_t set, skipped;
  std::vector<actions::Failure> failures;
  std::string summary;
};

}  // namespace

TEST(ActionResults, RunsAreReadBackFromWhatTheyPrinted) {
  const Case cases[] = {
      {"icons set and a file passed over",
       "start: /l/a.webloc\n  url: http://a/\n -> done: /l/a.webloc\n"
       "File already has a custom icon: /l/b.url\n -> done: /l/c d.desktop\n",
       "",
       0,
       2,
       1,
       {},
       "2 page icons set, 1 skipped"},
      {"a page that failed: its name and the error, not the address",
       " -> done: /l/a.webloc\n",
       " -> FAIL: /l/x.webloc\n    http://x.test/\n    Could not connect to the server.\n"
       "    (error -102)\n",
       0,
       1,
       0,
       {{"x.webloc", "Could not connect to the server."}},
       "1 page icon set, 1 failed"},
      {"an icon that could not be stored names its file on the next line",
       "",
       " -> FAIL: Cannot set icon: no desktop session bus\n    /l/y.url\n",
       0,
       0,
       0,
       {{"y.url", "Cannot set icon: no desktop session bus"}},
       "0 page icons set, 1 failed"},
      {"a file without an address",
       "",
       " -> cannot get URL for: /l/z.desktop\n",
       0,
       0,
       0,
       {{"z.desktop", "the file holds no web address"}},
       "0 page icons set, 1 failed"},
      {"a run that could not start: its first error line",
       "",
       "Error: provided path does not exist:\n/gone\n\n",
       1,
       0,
       0,
       {{"", "Error: provided path does not exist:"}},
       "0 page icons set, 1 failed"},
      {"a run killed without a word",
       "",
       "",
       128,
       0,
       0,
       {{"", "snapGlyph ended with status 128"}},
       "0 page icons set, 1 failed"},
      {"an icon set again with its late site icon counts once",
       " -> done: /l/a.webloc\n -> got a favicon.\n -> done: /l/a.webloc\n",
       "",
       0,
       1,
       0,
       {},
       "1 page icon set"},
      {"nothing to do", "", "", 0, 0, 0, {}, "No link files found"},
  };
  for (const Case& c : cases) {
    actions::RunTally tally = actions::tallyOfRun(c.out, c.err, c.status);
    EXPECT_EQ(tally.iconsSet, c.set) << c.what;
    EXPECT_EQ(tally.skipped, c.skipped) << c.what;
    ASSERT_EQ(tally.failures.size(), c.failures.size()) << c.what;
    for (size_t i = 0; i < c.failures.size(); ++i) {
      EXPECT_EQ(tally.failures[i].name, c.failures[i].name) << c.what;
      EXPECT_EQ(tally.failures[i].reason, c.failures[i].reason) << c.what;
    }
    EXPECT_EQ(actions::summaryOf(tally), c.summary) << c.what;
  }
  // The runs of one action add up.
  actions::RunTally all = actions::tallyOfRun(" -> done: /a\n", "", 0);
  all.add(actions::tallyOfRun(" -> done: /b\n", " -> FAIL: /c\n    u\n    e\n", 0));
  EXPECT_EQ(actions::summaryOf(all), "2 page icons set, 1 failed");
}

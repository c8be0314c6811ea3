// The real binary's usage text, path errors and exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Compared with the output as a whole, so any change to the usage text, down to a line break, has
// to be made here too. The version number in it is also expected by the --version test.
const char* const USAGE =
    "snapGlyph [options] <path>\n"
    "\n"
    "  Sets custom icons for .webloc files that display\n"
    "  a thumbnail of the web page that they point to.\n"
    "  <path> may point to a .webloc file or a directory\n"
    "  that contains .webloc files.\n"
    "\n"
    "  Options:\n"
    "\n"
    "  -f  Set icons also for files that already have a\n"
    "      custom icon (they are ignored by default)\n"
    "  -ni Do not load the site's favicon image and add it to\n"
    "      the generated icon\n"
    "  +j  Set Java on when taking screenshots\n"
    "  -j  Set Java off when taking screenshots (default)\n"
    "  +js Set JavaScript on when taking screenshots (default)\n"
    "  -js Set JavaScript off when taking screenshots\n"
    "  +p  Set browser plugins on when taking screenshots\n"
    "  -p  Set browser plugins off when taking screenshots (default)\n"
    "  -d <sec>  Wait for <sec> seconds before taking the\n"
    "            screenshots\n"
    "  -v  Make the output verbose.\n"
    "\n"
    "snapGlyph -a <path>\n"
    "\n"
    "  Create a user-specific launch agent for <path> that\n"
    "  runs this program each time the contents of <path> change\n"
    "\n"
    "snapGlyph -w\n"
    "\n"
    "  List paths that are being watched by user-specific launch agents\n"
    "\n"
    "snapGlyph -u\n"
    "\n"
    "  Check for updates (and optionally auto-update self)\n"
    "\n"
    "Version 0.9.9\n"
    "snapGlyph is free software, made and maintained by its contributors.\n"
    "https://snapglyph.org\n"
    "\n";

// Gives each run a limit of 60 seconds. Tests that set environment variables call runSnapGlyph
// themselves and repeat the limit.
ProgramResult run(const std::vector<std::string>& args, const std::string& cwd = "") {
  return runSnapGlyph(args, {.workingDirectory = cwd, .timeoutSeconds = 60});
}

}  // namespace

TEST(Cli, NoArgumentsPrintsTheUsageText) {
  ProgramResult r = run({});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, USAGE);
  EXPECT_EQ(r.err, "");
}

// -h, --help and --version work as the only argument; anywhere else they
// are the path argument, as every other word.
TEST(Cli, HelpAndVersionAsTheOnlyArgument) {
  for (const char* help : {"-h", "--help"}) {
    ProgramResult r = run({help});
    EXPECT_EQ(r.exitStatus, 0) << help;
    EXPECT_EQ(r.out, USAGE) << help;
  }
  ProgramResult version = run({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out, "snapGlyph 0.9.9\n");
  EXPECT_EQ(version.err, "");

  // The temporary folder is still empty, so "--help" after another option can only be a path that
  // does not exist.
  TempDir dir;
  ProgramResult later = run({"-v", "--help"}, dir.path());
  EXPECT_EQ(later.exitStatus, 1);
  EXPECT_EQ(later.err, "Error: provided path does not exist:\n--help\n\n");
  writeTextFile(dir / "--help", "");
  // The "./" keeps the sole argument from being taken as the help option. The file exists now, so
  // the error moves on from the missing path to the missing extension.
  ProgramResult file = run({"./--help"}, dir.path());
  EXPECT_EQ(file.exitStatus, 1);
  EXPECT_EQ(file.err, "Error: specified filename does not have extension: .webloc\n\n");
}

TEST(Cli, PathErrorsAndStatuses) {
  TempDir dir;
  // The upper-case extension is deliberate: the match is case-sensitive, so this file is refused
  // just as notes.txt is.
  writeTextFile(dir / "x.WEBLOC", "");
  writeTextFile(dir / "notes.txt", "");
  const std::string missing = "Error: provided path does not exist:\n";
  const std::string extension = "Error: specified filename does not have extension: .webloc\n\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The second case shows that the path is tidied before it is reported: "//nope/" comes out as
  // "/nope". In the cases with two words the last word is the path even when it looks like an
  // option, so "x.WEBLOC -v" complains about "-v" and says nothing of the file before it.
  const Case cases[] = {
      {{dir / "nope"}, missing + dir.path() + "/nope\n\n"},
      {{dir.path() + "//nope/"}, missing + dir.path() + "/nope\n\n"},
      {{"-v", "-u"}, missing + "-u\n\n"},
      {{dir / "x.WEBLOC"}, extension},
      {{dir / "notes.txt"}, extension},
      {{dir / "x.WEBLOC", "-v"}, missing + "-v\n\n"},
      {{dir.path(), "-d"}, missing + "-d\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ProgramResult r = run(c.args);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Cli, FoldersWithoutWorkEndQuietlyWithStatusZero) {
  TempDir dir;
  ::mkdir((dir / "empty").c_str(), 0755);
  ::mkdir((dir / "others").c_str(), 0755);
  // Inside a folder a file with the wrong extension is skipped without a word, whereas the same
  // file named directly is an error.
  writeTextFile(dir / "others/a.WEBLOC", "");
  writeTextFile(dir / "others/b.txt", "");
  ::mkdir((dir / "others/sub").c_str(), 0755);
  // A proper link file, but one folder further down. Verbose mode prints a "start:" line for a
  // file it takes up, so the empty output expected below shows that subfolders are not searched.
  writeWebloc(dir / "others/sub/c.webloc", "http://127.0.0.1:9/");
  for (const char* folder : {"empty", "others"}) {
    ProgramResult r = run({"-v", dir / folder});
    EXPECT_EQ(r.exitStatus, 0) << folder;
    EXPECT_EQ(r.out, "") << folder;
    EXPECT_EQ(r.err, "") << folder;
  }
}

TEST(Cli, FilesWithoutUrlAreReportedAndTheRunSucceeds) {
  TempDir dir;
  writeTextFile(dir / "bad.webloc", "this is not a property list");
  ProgramResult r = run({"-v", "bad.webloc"}, dir.path());
  EXPECT_EQ(r.exitStatus, 0);
  // The progress and the reason go to standard output and only in verbose mode; the failure itself
  // goes to standard error in both modes, as the quiet run below confirms.
  EXPECT_EQ(r.out, "start: bad.webloc\n  url: (null)\n    reason: it is not a property list\n");
  EXPECT_EQ(r.err, " -> cannot get URL for: bad.webloc\n");
  ProgramResult quiet = run({"bad.webloc"}, dir.path());
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, " -> cannot get URL for: bad.webloc\n");
}

// Link files that could hang or crash a run: each is unreadable, with the
// reason in verbose mode, and the run goes on with the others.
TEST(Cli, LinkFilesThatCannotBeReadNeverStopTheRun) {
  TempDir dir;
  // Opening a pipe that has no writer would normally block a reader, so a program that opened it
  // plainly would run into the time limit.
  ASSERT_EQ(::mkfifo((dir / "fifo.webloc").c_str(), 0600), 0);
  // The same pipe behind a link: the check has to look at what the link leads to, not at the link.
  ASSERT_EQ(::symlink((dir / "fifo.webloc").c_str(), (dir / "to-fifo.webloc").c_str()), 0);
  std::string deepXml = "<plist version=\"1.0\">";
  // Far beyond the limit of 512 levels, and deep enough to endanger a parser that calls itself for
  // each level. The elements are never closed, so the expected reason also requires the depth to
  // be noticed before the missing end tags.
  for (int i = 0; i < 200000; ++i) deepXml += "<array>";
  writeTextFile(dir / "deep-xml.webloc", deepXml);
  // The property list at the front is valid and 17 MiB of blanks follow it, so size is the only
  // ground for refusing the file.
  writeTextFile(dir / "huge.webloc", weblocXml("http://a.test/") + std::string(17 << 20, ' '));
  writeTextFile(dir / "private.webloc", weblocXml("http://a.test/"));
  ::chmod((dir / "private.webloc").c_str(), 0);
  // The file private.webloc is left out of this table because its result depends on the user
  // running the test; it is checked separately at the end.
  const std::pair<const char*, const char*> expected[] = {
      {"fifo", "it is not a regular file"},
      {"to-fifo", "it is not a regular file"},
      {"deep-xml", "its property list nests more than 512 levels deep"},
      {"huge", "it is larger than 16 MiB"},
  };
  ProgramResult r = run({"-v", dir.path()});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitStatus, 0);
  for (const auto& [name, reason] : expected) {
    std::string file = dir / (std::string(name) + ".webloc");
    // Each file is searched for by its own text, so the test does not depend on the order in which
    // the folder is read.
    EXPECT_NE(r.err.find(" -> cannot get URL for: " + file + "\n"), std::string::npos) << name;
    EXPECT_NE(r.out.find("start: " + file + "\n  url: (null)\n    reason: " + reason + "\n"),
              std::string::npos)
        << name << "\n"
        << r.out;
  }
  if (::geteuid() != 0) {  // root reads every file
    EXPECT_NE(r.out.find("    reason: Permission denied\n"), std::string::npos) << r.out;
  }
}

// A setting's value that is not taken is told once, on one line each, and
// the run goes on with what it says; nothing else of the output changes.
TEST(Cli, SettingsNotTakenAreToldOnceAndTheRunGoesOn) {
  TempDir dir;
  // The folder is empty, so the messages about the settings are the only output there can be.
  ProgramResult r = runSnapGlyph({"-v", dir.path()}, {.env = {{"SNAPGLYPH_PAGE_TIMEOUT", "abc"},
                                                              {"SNAPGLYPH_COLOR_SCHEME", "purple"}},
                                                      .timeoutSeconds = 60});
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.out, "");
  // An exact comparison, which also proves that neither message is repeated and that their order
  // is fixed.
  EXPECT_EQ(r.err,
            "snapGlyph: SNAPGLYPH_PAGE_TIMEOUT=abc is not a number of seconds above 0; 60 is used "
            "instead\n"
            "snapGlyph: SNAPGLYPH_COLOR_SCHEME=purple is neither light nor dark; the desktop's "
            "colour scheme is used instead\n");
}

// A run that loads no page asks nothing of the desktop's settings: nothing
// is written into the user's folders (GSettings would make its user
// database in the runtime and configuration folders).
TEST(Cli, ARunThatLoadsNothingWritesNothingOfTheUsers) {
  TempDir home, links;
  // An empty folder and a path that does not exist: two runs that end before any page is loaded.
  for (const std::string& path : {links.path(), links / "missing"}) {
    ProgramResult r = runSnapGlyph(
        {path}, {.env = {{"HOME", home.path()},
                         {"XDG_RUNTIME_DIR", home / "runtime"},
                         {"XDG_CONFIG_HOME", std::nullopt},
                         {"XDG_CACHE_HOME", std::nullopt},
                         {"XDG_DATA_HOME", std::nullopt}},
                 .timeoutSeconds = 60});
    // The two runs end differently, with 0 for the empty folder and 1 for the missing path, so
    // only -1 is ruled out here.
    EXPECT_NE(r.exitStatus, -1) << r.err;
  }
  // Both runs share this home, so one look after the loop covers them both.
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

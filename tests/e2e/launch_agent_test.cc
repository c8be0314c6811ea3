// Watched folders: -a writes the agent file and the systemd units and loads
// them; -w lists the watched paths. systemctl is a stand-in on PATH here, for
// the units' text and the loader's statuses; watched_folders_test.cc runs the
// units under a real user manager.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/plist/property_list.h"
#include "platform/system/file_system.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "watch/launch_agent.h"

namespace {

// Gives the absolute path, links resolved, that the agent and unit texts are compared against.
// When realpath fails it returns null, and the configured name is used unchanged.
std::string realBinary() {
  char resolved[PATH_MAX];
  return ::realpath(snapGlyphBinary().c_str(), resolved) ? resolved : snapGlyphBinary();
}

// The whole agent file as text, for a byte-for-byte comparison: tabs, key order and the missing
// final line feed all count. Both arguments are inserted as they are, so callers pass them already
// encoded for XML. The path appears twice, as the program's argument and as the watched path.
std::string expectedAgent(const std::string& label, const std::string& path) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n"
         "\t<key>Label</key>\n\t<string>" +
         label +
         "</string>\n"
         "\t<key>ProgramArguments</key>\n\t<array>\n"
         "\t\t<string>" +
         realBinary() +
         "</string>\n"
         "\t\t<string>" +
         path +
         "</string>\n"
         "\t</array>\n"
         "\t<key>WatchPaths</key>\n\t<array>\n"
         "\t\t<string>" +
         path +
         "</string>\n"
         "\t</array>\n</dict>\n</plist>";
}

class LaunchAgents : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir((home / "bin").c_str(), 0755);
    stubSystemctl(0);
  }

  // A systemctl that records its arguments, one call per line, and exits with status.
  void stubSystemctl(int status) {
    // The script appends with >>, so one run's several calls end up in the calls file in the order
    // they were made. Calling this again swaps the exit status but leaves that log alone.
    writeTextFile(home / "bin/systemctl", "#!/bin/sh\necho \"$@\" >> \"" + home / "calls" +
                                              "\"\nexit " + std::to_string(status) + "\n");
    ::chmod((home / "bin/systemctl").c_str(), 0755);
  }

  ProgramResult snapGlyph(const std::vector<std::string>& args, bool withSystemctl = true) {
    return runSnapGlyph(
        args, {.env = {{"HOME", home.path()},
                       {"XDG_CONFIG_HOME", home / ".config"},
                       {"PATH", withSystemctl ? home / "bin" + ":/usr/bin:/bin" : home / "bin"}}});
  }

  std::string agentsFolder() const { return home / "Library/LaunchAgents"; }
  // The label goes into the file name raw, not in its XML form: a label with "R&D" gives a file
  // name with "R&D".
  std::string agentFile(const std::string& label) const {
    return agentsFolder() + "/" + label + ".plist";
  }

  TempDir home;
};

}  // namespace

TEST_F(LaunchAgents, AgentFilesHoldExactlyTheLabelProgramAndWatchedPath) {
  // The label is the raw form used in the file name, while encodedPath is the path as it must
  // stand inside the XML.
  struct Case {
    std::string path, label, encodedPath;
  };
  // The prefix ends in a dot and takes the place of the path's leading slash; later slashes become
  // dots and both kinds of quote become dashes. "/Users/ann/Links" gives
  // "org.dravik.snapGlyph.Users.ann.Links", and "/" leaves the bare prefix with its final dot.
  const std::string prefix = "org.dravik.snapGlyph.";
  const Case cases[] = {
      {"/Users/ann/Links", prefix + "Users.ann.Links", "/Users/ann/Links"},
      {"/Users/ann/Web Links", prefix + "Users.ann.Web Links", "/Users/ann/Web Links"},
      {"/data/R&D <old>", prefix + "data.R&D <old>", "/data/R&amp;D &lt;old&gt;"},
      {"/q/\"say\" 'it'", prefix + "q.-say- -it-", "/q/&quot;say&quot; &#x27;it&#x27;"},
      {"/", prefix, "/"},
      {"/x/caf\xC3\xA9 100% $HOME", prefix + "x.caf\xC3\xA9 100% $HOME",
       "/x/caf\xC3\xA9 100% $HOME"},
  };
  // The cases share one home, so their labels must differ: a repeated label would be refused
  // because its agent file already exists.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ProgramResult r = snapGlyph({"-a", c.path});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::string file = agentFile(c.label);
    EXPECT_EQ(r.out, "The launch agent has been saved to:\n  " + file +
                         "\nThe launch agent has been successfully loaded.\n");
    // The label is encoded with the program's own function, but the path's encoded form is spelled
    // out in the table, so the encoder is also held to fixed text.
    EXPECT_EQ(readTextFile(file), expectedAgent(watch::encodeForXML(c.label), c.encodedPath));
    // Reading the file back through the property list reader shows that the escapes decode to the
    // original label and path, which the text comparison alone cannot.
    auto parsed = platform::dictionaryWithContentsOfFile(file);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->root().objectForKey("Label").stringValue(), c.label);
    auto program = parsed->root().objectForKey("ProgramArguments").arrayItems();
    // This must stop the test on a wrong size, because the next check indexes the second element.
    ASSERT_EQ(program.size(), 2u);
    EXPECT_EQ(program[1].stringValue(), c.path);
    EXPECT_EQ(parsed->root().objectForKey("WatchPaths").arrayItems()[0].stringValue(), c.path);
  }
}

TEST_F(LaunchAgents, RefusalsAndTheirStatuses) {
  ProgramResult relative = snapGlyph({"-a", "Links"});
  EXPECT_EQ(relative.exitStatus, 1);
  EXPECT_EQ(relative.err, "Cannot make path absolute: Links\nPlease provide an absolute path.\n");
  // Without a path after it, -a is itself taken for the path, which is why the message names "-a".
  ProgramResult alone = snapGlyph({"-a"});
  EXPECT_EQ(alone.exitStatus, 1);
  EXPECT_EQ(alone.err, "Cannot make path absolute: -a\nPlease provide an absolute path.\n");
  // Both refusals come before anything is written, so not even the agents folder is created.
  EXPECT_FALSE(platform::fileExistsAtPath(agentsFolder()));

  ASSERT_EQ(snapGlyph({"-a", "/srv/links"}).exitStatus, 0);
  std::string file = agentFile("org.dravik.snapGlyph.srv.links");
  // Marker text replaces the real agent, so the later comparison shows that the refused run left
  // the file untouched rather than writing the same content again.
  writeTextFile(file, "kept as it is");
  ProgramResult again = snapGlyph({"-a", "/srv/links"});
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_EQ(again.out, "");
  // The texts of launchctl's world, then what a Linux user does instead.
  const std::string units = "org.dravik.snapGlyph.srv.links";
  // The advice names all four units of a watch, the path and service pair and its relay pair,
  // since stopping only some would leave the others active.
  EXPECT_EQ(again.err, "File already exists:\n  " + file +
                           "\nIf you want to replace the existing LaunchAgent, unload\nit with "
                           "launchctl and then remove the file.\n"
                           "On Linux, stop its watch first: systemctl --user disable --now '" +
                           units + ".path' '" + units + ".service' '" + units + "-relay.path' '" +
                           units + "-relay.service'\n");
  EXPECT_EQ(readTextFile(file), "kept as it is");

  TempDir other;
  // A regular file in the folder's place makes creation fail with "Not a directory" for every
  // user; a permission bit would not stop a run as root.
  writeTextFile(other / "Library", "a file where the folder should be");
  ProgramOptions options;
  options.env = {{"HOME", other.path()}, {"PATH", home / "bin:/usr/bin:/bin"}};
  ProgramResult unwritable = runSnapGlyph({"-a", "/srv/links"}, options);
  EXPECT_EQ(unwritable.exitStatus, 1);
  // The comparison is exact, so it also shows that no loading is attempted after the write fails:
  // no load error follows the reason.
  EXPECT_EQ(unwritable.err, "Cannot write file:\n  " + other.path() +
                                "/Library/LaunchAgents/org.dravik.snapGlyph.srv.links.plist\n"
                                "Reason: Not a directory");
}

TEST_F(LaunchAgents, LoadingRunsSystemctlAndReportsItsStatus) {
  ProgramResult ok = snapGlyph({"-a", "/home/ann/Links"});
  EXPECT_EQ(ok.exitStatus, 0);
  const std::string name = "org.dravik.snapGlyph.home.ann.Links";
  // The order matters: daemon-reload makes systemd read the new files before they are enabled, and
  // both path units are enabled before the first run of the service. As that service is a oneshot,
  // enabling it with --now would wait for the whole run; --no-block returns at once.
  EXPECT_EQ(readTextFile(home / "calls"),
            "--user daemon-reload\n--user enable --now " + name + ".path " + name +
                "-relay.path\n" + "--user enable --now --no-block " + name + ".service\n");
  // The slash binds tighter than the plus, so this is the full path of the unit files without
  // their suffix, ready for ".path" or "-relay.service".
  std::string units = home / ".config/systemd/user/" + name;
  // Both path units watch the same folder and differ only in description and in the service they
  // start. The two zero intervals switch off systemd's start and trigger limits; with limits on, a
  // burst of changes could leave the watch in a failed state.
  auto pathUnit = [&](const std::string& what, const std::string& service) {
    return "[Unit]\nDescription=Watch /home/ann/Links " + what +
           "\nStartLimitIntervalSec=0\n\n[Path]\nPathChanged=/home/ann/Links\nUnit=" + service +
           ".service\nTriggerLimitIntervalSec=0\n\n[Install]\nWantedBy=default.target\n";
  };
  // Both services run the same command; only the main one gets an [Install] section, so the
  // relay's service is started through its path unit. ConditionPathExists makes systemd skip the
  // run when the folder is gone instead of failing it, %t is the user's runtime folder, and an
  // exit status of 143 counts as success.
  auto serviceUnit = [&](const std::string& description, const std::string& install) {
    return "[Unit]\nDescription=snapGlyph icons for /home/ann/Links" + description +
           "\nStartLimitIntervalSec=0\nConditionPathExists=/home/ann/Links\n\n"
           "[Service]\nType=oneshot\nEnvironment=DBUS_SESSION_BUS_ADDRESS=unix:path=%t/bus\n"
           "Environment=SNAPGLYPH_WATCHED_RUN=1\nExecStart=\"" +
           realBinary() + "\" \"/home/ann/Links\"\nSuccessExitStatus=143\n" + install;
  };
  EXPECT_EQ(readTextFile(units + ".path"), pathUnit("for new link files", name));
  EXPECT_EQ(readTextFile(units + ".service"),
            serviceUnit("", "\n[Install]\nWantedBy=default.target\n"));
  EXPECT_EQ(readTextFile(units + "-relay.path"),
            pathUnit("while the other watch's run ends", name + "-relay"));
  EXPECT_EQ(readTextFile(units + "-relay.service"), serviceUnit(" (relay)", ""));

  // From here systemctl fails with 5. A new path is needed below, since the first one already has
  // its agent file.
  stubSystemctl(5);
  ProgramResult failed = snapGlyph({"-a", "/home/ann/Other"});
  EXPECT_EQ(failed.exitStatus, 1);
  // The save is still reported, but the "successfully loaded" line is absent.
  EXPECT_EQ(failed.out, "The launch agent has been saved to:\n  " +
                            agentFile("org.dravik.snapGlyph.home.ann.Other") + "\n");
  EXPECT_EQ(failed.err,
            "Error running 'launchctl load': exit status 5\n"
            "You will have to load the launch agent manually using launchctl.\n"
            "On Linux, see why with: systemctl --user status "
            "'org.dravik.snapGlyph.home.ann.Other.path'\n");
  // A failed load does not undo the save, so another -a for this path would be refused until the
  // file is removed.
  EXPECT_TRUE(platform::fileExistsAtPath(agentFile("org.dravik.snapGlyph.home.ann.Other")));

  ::unlink((home / "bin/systemctl").c_str());
  ProgramResult missing = snapGlyph({"-a", "/home/ann/Third"}, false);
  EXPECT_EQ(missing.exitStatus, 1);
  // 127 is the shell's status for a command that was not found, and it brings a different hint
  // from the one for a systemctl that ran and failed.
  EXPECT_NE(missing.err.find("exit status 127\n"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("\nOn Linux, watched folders need systemd's user manager "
                             "(systemctl --user), which is not there.\n"),
            std::string::npos)
      << missing.err;
}

TEST_F(LaunchAgents, NoPathCanChangeWhatTheUnitsRun) {
  // Each piece means something to systemd: quotes and backslashes in a command line, %h as the
  // home folder, and $USER and ${X} as environment variables.
  const std::string tricky = "/t/a \"b\" \\c %h $USER ${X}";
  ASSERT_EQ(snapGlyph({"-a", tricky}).exitStatus, 0);
  std::string folder = home / ".config/systemd/user";
  auto names = platform::contentsOfDirectory(folder);
  ASSERT_TRUE(names);
  ASSERT_EQ(names->size(), 4u);  // the watch's two units and the relay's
  std::string service, path;
  // Directory order decides which of the two services and which of the two path units is kept,
  // since the later read overwrites the earlier. Either will do, because the pair share the
  // ExecStart or PathChanged line checked below.
  for (const auto& name : *names)
    (name.ends_with(".service") ? service : path) = readTextFile(folder + "/" + name);
  // In ExecStart the path is one quoted word: quotes and backslashes gain a backslash, and % and $
  // are doubled. Left single, %h and $USER would be expanded and the program would get another
  // path.
  EXPECT_NE(service.find("ExecStart=\"" + realBinary() +
                         "\" \"/t/a \\\"b\\\" \\\\c %%h $$USER $${X}\"\n"),
            std::string::npos)
      << service;
  // PathChanged takes the rest of its line literally apart from % specifiers, so only the percent
  // sign is doubled; quoting as in ExecStart would name a different folder.
  EXPECT_NE(path.find("\nPathChanged=/t/a \"b\" \\c %%h $USER ${X}\n"), std::string::npos) << path;

  // A line break cannot be written into a unit: the agent is kept, loading fails.
  ProgramResult newline = snapGlyph({"-a", "/t/two\nlines"});
  EXPECT_EQ(newline.exitStatus, 1);
  EXPECT_NE(newline.err.find("Error running 'launchctl load': exit status 1\n"), std::string::npos);
  // Still the four units of the first path: the refused one left none behind, not even part of a
  // set.
  EXPECT_EQ(platform::contentsOfDirectory(folder)->size(), 4u);

  // systemd itself accepts the generated units.
  if (!platform::fileExistsAtPath("/usr/bin/systemd-analyze")) GTEST_SKIP() << "no systemd-analyze";
  std::string runtime = home / "runtime";
  ::mkdir(runtime.c_str(), 0700);
  std::vector<std::string> verify = {"/usr/bin/systemd-analyze", "verify", "--user"};
  // All four files go into one call, so units that refer to each other are checked together.
  for (const auto& name : *names) verify.push_back(folder + "/" + name);
  ProgramOptions options;
  options.env = {
      {"HOME", home.path()}, {"XDG_CONFIG_HOME", home / ".config"}, {"XDG_RUNTIME_DIR", runtime}};
  ProgramResult checked = runProgram(verify, options);
  EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
}

TEST_F(LaunchAgents, ListingPrintsTheWatchedPathsOfOurAgentsOnly) {
  ProgramResult none = snapGlyph({"-w"});
  EXPECT_EQ(none.exitStatus, 0);
  EXPECT_EQ(none.out, "");
  // A missing agents folder is reported on the error stream, yet the status stays 0.
  EXPECT_EQ(none.err,
            "Error reading user launch agent directory contents:\n  " + agentsFolder() + "\n");

  ASSERT_EQ(snapGlyph({"-a", "/Users/ann/Links"}).exitStatus, 0);
  // Builds a minimal agent with a single program argument. The second argument is raw XML, so it
  // can hold several paths or be empty to leave out WatchPaths altogether.
  auto agent = [](const std::string& program, const std::string& watch) {
    return "<plist version=\"1.0\"><dict><key>ProgramArguments</key><array><string>" + program +
           "</string></array>" + watch + "</dict></plist>";
  };
  writeTextFile(
      agentsFolder() + "/two.plist",
      agent("/usr/local/bin/snapGlyph",
            "<key>WatchPaths</key><array><string>/a</string><string>/b</string></array>"));
  // Listed as well: an agent is recognized by its program path ending in "snapGlyph", not by the
  // exact file name, so "/c" is expected below.
  writeTextFile(
      agentsFolder() + "/suffix.plist",
      agent("/opt/mysnapGlyph", "<key>WatchPaths</key><array><string>/c</string></array>"));
  // Here the name continues after "snapGlyph", so the agent does not count as ours and "/no" must
  // not appear.
  writeTextFile(
      agentsFolder() + "/other.plist",
      agent("/usr/bin/snapGlyph2", "<key>WatchPaths</key><array><string>/no</string></array>"));
  writeTextFile(agentsFolder() + "/nowatch.plist", agent("/bin/snapGlyph", ""));
  // A valid property list whose root is an array: the listing has to check the root's type before
  // looking up keys.
  writeTextFile(agentsFolder() + "/list.plist",
                "<plist version=\"1.0\"><array><string>/bin/snapGlyph"
                "</string></array></plist>");
  writeTextFile(agentsFolder() + "/junk.plist", "not a plist");
  writeTextFile(agentsFolder() + "/noargs.plist",
                "<plist version=\"1.0\"><dict><key>WatchPaths"
                "</key><array><string>/no</string></array></dict></plist>");
  ::mkdir((agentsFolder() + "/folder.plist").c_str(), 0755);
  // A folder and a link to nothing both carry the .plist suffix. They must be passed over without
  // a message, as the empty error output below requires.
  ASSERT_EQ(::symlink((home / "nowhere").c_str(), (agentsFolder() + "/dangling.plist").c_str()), 0);

  ProgramResult listed = snapGlyph({"-w"});
  EXPECT_EQ(listed.exitStatus, 0);
  EXPECT_EQ(listed.err, "");
  std::vector<std::string> lines;
  // Cuts the output at line feeds; text after the last one would be dropped. For "/a\n/b\n" the
  // feeds are found at 2 and 5, giving "/a" and "/b", and the search from 6 ends the loop.
  for (size_t at = 0, end; (end = listed.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(listed.out.substr(at, end - at));
  // The order between agent files follows the directory, so lines are sorted before comparing; the
  // order within one agent is checked separately on the unsorted output.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"/Users/ann/Links", "/a", "/b", "/c"}));
  EXPECT_LT(listed.out.find("/a\n"), listed.out.find("/b\n"));  // stored order within an agent
}

// Installed as a link to a versioned file, the agent names the link: the
// name the tool was started by, made absolute, links not resolved.
TEST_F(LaunchAgents, TheAgentRunsTheProgramByThePathItWasStartedBy) {
  ::mkdir((home / "opt").c_str(), 0755);
  ASSERT_EQ(
      ::system(("cp '" + snapGlyphBinary() + "' '" + home / "opt/snapGlyph-0.9.9" + "'").c_str()),
      0);
  // The target is relative to the link's own folder, so bin/snapGlyph leads to
  // opt/snapGlyph-0.9.9. An agent holding the versioned name would show that the link had been
  // resolved.
  ASSERT_EQ(::symlink("../opt/snapGlyph-0.9.9", (home / "bin/snapGlyph").c_str()), 0);
  ProgramOptions options;
  options.env = {{"HOME", home.path()},
                 {"XDG_CONFIG_HOME", home / ".config"},
                 {"PATH", home / "bin:/usr/bin:/bin"}};
  struct Case {
    std::string program, watched;
  };
  const Case cases[] = {
      {home / "bin/snapGlyph", "/home/ann/ByPath"},  // started by its path
      {"snapGlyph", "/home/ann/ByName"},             // found on PATH
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // With sh -c, the first word after the script becomes $0 and the next $1, so the program and
    // the folder arrive without further quoting. The exec passes the name on as written: a bare
    // "snapGlyph" is looked up on PATH, and the tool has to find its own folder from that.
    ProgramResult r =
        runProgram({"/bin/sh", "-c", "exec \"$0\" -a \"$1\"", c.program, c.watched}, options);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Works on a copy, as the case is const. "/home/ann/ByPath" first becomes ".home/ann/ByPath",
    // and the loop turns the remaining slashes into dots, giving
    // "org.dravik.snapGlyph.home.ann.ByPath".
    std::string label = "org.dravik.snapGlyph" + std::string(c.watched).replace(0, 1, ".");
    for (char& ch : label)
      if (ch == '/') ch = '.';
    std::string agent = readTextFile(agentFile(label));
    EXPECT_NE(agent.find("<string>" + home / "bin/snapGlyph" + "</string>"), std::string::npos)
        << agent;
  }
  ProgramResult listed = runProgram({home / "bin/snapGlyph", "-w"}, options);
  // The equal length together with the two searches proves that the output is exactly these two
  // lines, in whichever order the directory yields them.
  EXPECT_EQ(listed.out.size(), std::string("/home/ann/ByPath\n/home/ann/ByName\n").size());
  EXPECT_NE(listed.out.find("/home/ann/ByPath\n"), std::string::npos);
  EXPECT_NE(listed.out.find("/home/ann/ByName\n"), std::string::npos);
}

// Every watched path is either written so that systemd reads it back
// exactly, or refused with the load failure.
TEST_F(LaunchAgents, UnitFilesHoldAnyPathExactlyOrRefuseIt) {
  // Long enough for a unit name made from a digest (blanks escape to four
  // characters), short enough for the agent file's name.
  std::string longPath = "/" + std::string(100, ' ') + "/" + std::string(100, 'e');
  struct Case {
    std::string path;
    bool written;
  };
  // A backslash at the end of a line would join the next line to it, and systemd strips trailing
  // blanks, so neither path could be read back. In longPath the 100 blanks alone would escape to
  // 400 characters, over the usual 255 for a file name, while the agent's name needs only 21 + 201
  // + 6 = 228.
  const Case cases[] = {
      {"/x/ends in a backslash\\", false},
      {"/x/ends in a blank ", false},
      {"/x/100% of $HOME and ${X}", true},
      {"/x/\"double\" and 'single' quotes", true},
      {"/x/back\\slash inside", true},
      {"/x/tab\tinside", false},
      {longPath, true},
  };
  std::string folder = home / ".config/systemd/user";
  std::string runtime = home / "runtime";
  ::mkdir(runtime.c_str(), 0700);
  bool haveAnalyze = platform::fileExistsAtPath("/usr/bin/systemd-analyze");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 60));
    // Both folders are emptied for each case. Units left from the previous one would otherwise be
    // read and verified as if they belonged to this path.
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(agentsFolder());
    ProgramResult r = snapGlyph({"-a", c.path});
    if (!c.written) {
      EXPECT_EQ(r.exitStatus, 1);
      // Only loading is refused: the message is the load failure with status 1, not the one for a
      // file that cannot be written.
      EXPECT_NE(r.err.find("Error running 'launchctl load': exit status 1\n"
                           "You will have to load the launch agent manually using launchctl.\n"),
                std::string::npos)
          << r.err;
      continue;
    }
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    auto names = platform::contentsOfDirectory(folder);
    ASSERT_TRUE(names);
    std::string pathUnit;
    std::vector<std::string> verify = {"/usr/bin/systemd-analyze", "verify", "--user"};
    for (const auto& name : *names) {
      // Both path units match and the later one read wins, which is fine because both watch the
      // same folder.
      if (name.ends_with(".path")) pathUnit = readTextFile(folder + "/" + name);
      verify.push_back(folder + "/" + name);
    }
    // Read back as systemd reads PathChanged=: the line as it is, "%%" as "%".
    size_t at = pathUnit.find("\nPathChanged=");
    ASSERT_NE(at, std::string::npos);
    // 13 is the length of "\nPathChanged=", line feed included. The search for the end starts at
    // at + 1 to step over that leading line feed, and taking away at and 13 leaves the length of
    // the value.
    std::string value = pathUnit.substr(at + 13, pathUnit.find('\n', at + 1) - at - 13);
    std::string readBack;
    // Copies one character at a time and, after a % followed by another, skips the second: "100%%
    // of" reads back as "100% of".
    for (size_t i = 0; i < value.size(); ++i) {
      readBack += value[i];
      if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') ++i;
    }
    EXPECT_EQ(readBack, c.path);
    EXPECT_NE(value.back(), '\\');
    // Only this step depends on the tool; skipping the whole test would also lose the read-back
    // checks above.
    if (haveAnalyze) {
      ProgramOptions options;
      options.env = {{"HOME", home.path()},
                     {"XDG_CONFIG_HOME", home / ".config"},
                     {"XDG_RUNTIME_DIR", runtime}};
      ProgramResult checked = runProgram(verify, options);
      EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
    }
  }
}

TEST_F(LaunchAgents, ListingShowsWatchPathsThatAreNotTextAsTheirValue) {
  ::mkdir((home / "Library").c_str(), 0755);
  ::mkdir(agentsFolder().c_str(), 0755);
  // Integers and reals print as their numbers and true prints as 1; an entry that is not text must
  // neither end the list nor hide the text entry after it.
  writeTextFile(agentsFolder() + "/numbers.plist",
                "<plist version=\"1.0\"><dict><key>ProgramArguments</key><array><string>"
                "/bin/snapGlyph</string></array><key>WatchPaths</key><array><integer>5</integer>"
                "<real>1.5</real><true/><string>/a</string></array></dict></plist>");
  ::mkfifo((agentsFolder() + "/fifo.plist").c_str(), 0600);
  ProgramResult r = snapGlyph({"-w"});
  // Opening a FIFO for reading waits until someone writes to it, and nobody does here, so a
  // listing that opened fifo.plist in the ordinary way would hang until the time limit.
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "5\n1.5\n1\n/a\n");
  EXPECT_EQ(r.out.find("(null)"), std::string::npos);
}

// An agent file is outside input: a watched path holding a line feed reads
// as one path, and one holding escape sequences cannot act on the terminal.
TEST_F(LaunchAgents, ListingShowsEachWatchedPathOnOneLineEscaped) {
  ::mkdir((home / "Library").c_str(), 0755);
  ::mkdir(agentsFolder().c_str(), 0755);
  // The first path holds a raw line feed. The second has a raw escape byte, plus a right-to-left
  // override and a carriage return written as character references, which become real characters
  // only once the XML is parsed.
  writeTextFile(agentsFolder() + "/hostile.plist",
                "<plist version=\"1.0\"><dict><key>ProgramArguments</key><array><string>"
                "/bin/snapGlyph</string></array><key>WatchPaths</key><array>"
                "<string>/home/ann/Links\n/etc</string><string>/e\x1b[31m&#x202E;x&#13;</string>"
                "</array></dict></plist>");
  ProgramResult r = snapGlyph({"-w"});
  EXPECT_EQ(r.out, "/home/ann/Links\\x0a/etc\n/e\\x1b[31m\\u202ex\\x0d\n");
}

// Found by fuzzing: an agent file watching a dictionary whose key holds a
// NUL stopped the listing inside libplist (status 134); it is passed over
// like any unreadable file.
TEST_F(LaunchAgents, ListingPassesOverAnAgentFileWithANulInAKey) {
  ::mkdir((home / "Library").c_str(), 0755);
  ::mkdir(agentsFolder().c_str(), 0755);
  // The sample is a binary property list, stored here under the .plist suffix so that it sits in
  // the agents folder like any other agent.
  writeTextFile(agentsFolder() + "/nul.plist",
                readTextFile(std::string(SNAPGLYPH_SOURCE_DIR) +
                             "/tests/fuzz/regressions/plist/agent-watching-a-key-with-nul.bplist"));
  ASSERT_EQ(snapGlyph({"-a", "/Users/ann/Links"}).exitStatus, 0);
  ProgramResult r = snapGlyph({"-w"});
  EXPECT_EQ(r.exitStatus, 0);
  // The good agent is still listed with status 0, so one unreadable file costs only its own
  // entries.
  EXPECT_EQ(r.out, "/Users/ann/Links\n");
}

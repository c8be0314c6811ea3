// Watched folders under a real systemd user manager: -a loads the units into
// it, the path unit starts real runs of the binary under test as the user,
// with the user's own session bus and GIO metadata store, on pages served on
// 127.0.0.1. Every case ends with every file's icon set, the watch still
// active and no unit left failed.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/desktop/service_manager.h"
#include "support/eventually.h"
#include "support/iconify_fixture.h"
#include "support/user_manager.h"
#include "watch/launch_agent.h"

namespace {

constexpr auto GENEROUS = std::chrono::seconds(180);

class WatchedFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!manager.available()) GTEST_SKIP() << manager.whyNot();
    server.routes().Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(solidPage("rgb(0,160,0)"), "text/html");
    });
    server.routes().Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      requested = true;
      eventually([&] { return release.load(); }, GENEROUS);
      res.set_content(solidPage("rgb(0,160,0)"), "text/html");
    });
    server.start();
    folder = manager.home() + "/Links";
    manager.run({"/bin/mkdir", folder});
    unit = platform::systemdEscape(watch::launchAgentLabel(folder));
  }
  void TearDown() override {
    release = true;
    server.stop();
  }

  void watch() {
    ProgramResult r = manager.run(snapGlyphCommand({"-a", folder}));
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  }
  std::string file(const std::string& name) const { return folder + "/" + name; }
  void drop(const std::string& name, const std::string& path = "/") {
    manager.writeFile(file(name), weblocXml(server.url(path + "?" + name)));
  }

  // How many of the files have an icon in the user's metadata store.
  size_t iconsOn(const std::vector<std::string>& names) {
    return size_t(countOf(iconsOf(names), "metadata::custom-icon: "));
  }
  // What the user's metadata store says of the files' icons.
  std::string iconsOf(const std::vector<std::string>& names) {
    std::vector<std::string> command{"/usr/bin/gio", "info", "-a", "metadata::custom-icon"};
    for (const std::string& name : names) command.push_back(file(name));
    return manager.run(command).out;
  }
  bool allGetIcons(const std::vector<std::string>& names) {
    return eventually([&] { return iconsOn(names) == names.size(); }, GENEROUS,
                      std::chrono::milliseconds(200));
  }
  // Neither the watch's run nor the relay's is at work.
  bool serviceIdle() {
    return eventually(
        [&] {
          return manager.systemctl({"is-active", unit + ".service", unit + "-relay.service"})
                     .find("activating") == std::string::npos;
        },
        GENEROUS, std::chrono::milliseconds(100));
  }
  // The promise of every case: the watch is still there, nothing failed.
  void expectWatchAlive() {
    EXPECT_TRUE(serviceIdle());
    EXPECT_EQ(manager.systemctl({"is-active", unit + ".path", unit + "-relay.path"}),
              "active\nactive\n");
    EXPECT_EQ(manager.systemctl({"--failed", "--no-legend", "--plain"}), "");
  }
  // What the journal says of the runs of both services.
  std::string runsJournal(bool timed = false) {
    return manager.journal(
        {unit + ".service", unit + "-relay.service", unit + ".path", unit + "-relay.path"}, timed);
  }
  int runsStarted() { return countOf(runsJournal(), "Starting "); }

  static std::vector<std::string> names(const std::string& prefix, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i) + ".webloc");
    return out;
  }

  UserManager manager;
  TestServer server;
  std::string folder, unit;
  std::atomic<bool> requested{false}, release{false};
};

}  // namespace

TEST_F(WatchedFolders, FilesThereBeforeTheWatchAndFiftyWrittenOneAfterAnother) {
  drop("before.webloc");
  watch();
  EXPECT_TRUE(allGetIcons({"before.webloc"}));
  EXPECT_TRUE(serviceIdle());

  // One writer, fifty files one after another: most arrive while a run works.
  std::string script;
  for (const std::string& name : names("burst", 50))
    script += "cat \"$1/" + name + "\" > \"$2/" + name + "\"\n";
  std::string staging = manager.home() + "/staging";
  manager.run({"/bin/mkdir", staging});
  for (const std::string& name : names("burst", 50))
    manager.writeFile(staging + "/" + name, weblocXml(server.url("/?" + name)));
  manager.run({"/bin/sh", "-c", script, "sh", staging, folder});
  EXPECT_TRUE(allGetIcons(names("burst", 50)));
  expectWatchAlive();
}

TEST_F(WatchedFolders, AFileDroppedWhileASlowPageLoadsGetsItsIconAtOnce) {
  watch();
  drop("slow.webloc", "/held");
  ASSERT_TRUE(eventually([&] { return requested.load(); }, GENEROUS));
  drop("next.webloc");
  // Taken by the run that is still waiting for the slow page.
  EXPECT_TRUE(allGetIcons({"next.webloc"}));
  EXPECT_EQ(manager.systemctl({"is-active", unit + ".service"}), "activating\n");
  release = true;
  EXPECT_TRUE(allGetIcons({"slow.webloc", "next.webloc"}));
  expectWatchAlive();
}

TEST_F(WatchedFolders, FilesOneAfterAnotherAndAHandRunKeepTheWatch) {
  watch();
  ASSERT_TRUE(serviceIdle());
  // Each file once the one before has its icon: a run for each.
  std::vector<std::string> dropped;
  for (const std::string& name : names("single", 8)) {
    drop(name);
    dropped.push_back(name);
    ASSERT_TRUE(allGetIcons(dropped)) << name << "\n" << runsJournal(true);
  }
  expectWatchAlive();

  // A run by hand over the folder, forced: it rewrites every icon (the
  // entries' Icon= among them), which the watch sees; the watch's run waits
  // for it, then finds nothing to do.
  std::vector<std::string> entries;
  for (int i = 0; i < 17; ++i) {
    entries.push_back("entry" + std::to_string(i) + ".desktop");
    manager.writeFile(file(entries.back()),
                      "[Desktop Entry]\nType=Link\nName=Entry\nURL=" + server.url("/?e") + "\n");
  }
  ASSERT_TRUE(allGetIcons(entries));
  ASSERT_TRUE(serviceIdle());
  int before = runsStarted();
  ProgramResult byHand = manager.run(snapGlyphCommand({"-v", "-f", folder}));
  ASSERT_EQ(byHand.exitStatus, 0) << byHand.err;
  EXPECT_EQ(countOf(byHand.out, " -> done: "), 25) << byHand.out;
  std::vector<std::string> all = dropped;
  all.insert(all.end(), entries.begin(), entries.end());
  std::string icons = iconsOf(all);
  // Its first write started the watch's run and the relay's; both waited
  // for it to end, and no later write could start another.
  ASSERT_TRUE(serviceIdle());
  EXPECT_LE(runsStarted() - before, 2);
  EXPECT_EQ(iconsOf(all), icons);  // they set nothing
  expectWatchAlive();

  drop("after.webloc");
  EXPECT_TRUE(allGetIcons({"after.webloc"}));
  expectWatchAlive();
}

TEST_F(WatchedFolders, FilesWrittenWhileTheManagerWasDownGetTheirIcons) {
  watch();
  ASSERT_TRUE(serviceIdle());
  manager.stop();  // logged out
  drop("meanwhile.webloc");
  ASSERT_TRUE(manager.start()) << manager.whyNot();
  EXPECT_TRUE(allGetIcons({"meanwhile.webloc"}));
  expectWatchAlive();
}

TEST_F(WatchedFolders, AFolderThatGoesAwayAndComesBackLeavesNothingFailed) {
  watch();
  drop("first.webloc");
  ASSERT_TRUE(allGetIcons({"first.webloc"}));
  ASSERT_TRUE(serviceIdle());

  // The move starts the service once more: wait until it has been told.
  size_t told = runsJournal().size();
  manager.run({"/bin/mv", folder, folder + "-away"});
  ASSERT_TRUE(eventually([&] { return runsJournal().size() > told; }, GENEROUS,
                         std::chrono::milliseconds(100)));
  ASSERT_TRUE(serviceIdle());
  EXPECT_EQ(manager.systemctl({"--failed", "--no-legend", "--plain"}), "");
  EXPECT_EQ(countOf(runsJournal(), "does not exist"), 0);
  manager.run({"/bin/mv", folder + "-away", folder});
  drop("second.webloc");
  EXPECT_TRUE(allGetIcons({"first.webloc", "second.webloc"}));
  expectWatchAlive();

  // -w lists the folder as it always did.
  ProgramResult listed = manager.run(snapGlyphCommand({"-w"}));
  EXPECT_EQ(listed.out, folder + "\n");

  // The README's steps to stop watching leave nothing behind, nothing failed.
  std::string units = manager.home() + "/.config/systemd/user/" + unit;
  manager.systemctl({"disable", "--now", unit + ".path", unit + ".service", unit + "-relay.path",
                     unit + "-relay.service"});
  manager.run(
      {"/bin/rm", units + ".path", units + ".service", units + "-relay.path",
       units + "-relay.service",
       manager.home() + "/Library/LaunchAgents/" + watch::launchAgentLabel(folder) + ".plist"});
  manager.systemctl({"daemon-reload"});
  EXPECT_EQ(manager.systemctl({"--failed", "--no-legend", "--plain"}), "");
  EXPECT_EQ(manager.systemctl({"list-units", "--all", "--no-legend", "--plain", unit + ".*"}), "");
}

// A watch asked for with SNAPGLYPH_REFRESH_AFTER gets a daily timer whose
// run makes the page icons older than the bound again; a watch asked for
// without it has none, and the line that tells how to stop a watch names the
// timer where there is one.
TEST_F(WatchedFolders, ARefreshTimerIsThereOnlyWhenAskedForAndMakesStaleIconsAgain) {
  drop("page.webloc");
  ProgramOptions refresh;
  refresh.env = {{"SNAPGLYPH_REFRESH_AFTER", "1d"}};
  ProgramResult added = manager.run(snapGlyphCommand({"-a", folder}), refresh);
  ASSERT_EQ(added.exitStatus, 0) << added.out << added.err;
  ASSERT_TRUE(allGetIcons({"page.webloc"}));
  ASSERT_TRUE(serviceIdle());
  EXPECT_EQ(manager.systemctl({"is-active", unit + "-refresh.timer"}), "active\n");
  EXPECT_EQ(manager.systemctl({"is-enabled", unit + "-refresh.timer"}), "enabled\n");

  // The timer's run, started by hand: an icon set two days ago is made again.
  std::string before = iconsOf({"page.webloc"});
  const std::string key = "metadata::custom-icon: file://";
  size_t at = before.find(key);
  ASSERT_NE(at, std::string::npos) << before;
  std::string icon = before.substr(at + key.size(), before.find('\n', at) - at - key.size());
  ASSERT_EQ(manager.run({"/usr/bin/touch", "-d", "2 days ago", icon}).exitStatus, 0);
  manager.systemctl({"start", unit + "-refresh.service"});
  EXPECT_NE(iconsOf({"page.webloc"}), before);
  expectWatchAlive();

  ProgramResult again = manager.run(snapGlyphCommand({"-a", folder}), refresh);
  EXPECT_NE(again.err.find("'" + unit + "-refresh.timer'"), std::string::npos) << again.err;

  std::string plain = manager.home() + "/Plain";
  manager.run({"/bin/mkdir", plain});
  ProgramResult plainWatch = manager.run(snapGlyphCommand({"-a", plain}));
  ASSERT_EQ(plainWatch.exitStatus, 0) << plainWatch.out << plainWatch.err;
  std::string plainUnit = platform::systemdEscape(watch::launchAgentLabel(plain));
  auto timerFileExists = [&](const std::string& name) {
    std::string path = manager.home() + "/.config/systemd/user/" + name + "-refresh.timer";
    return manager.run({"/usr/bin/test", "-e", path}).exitStatus == 0;
  };
  EXPECT_TRUE(timerFileExists(unit));
  EXPECT_FALSE(timerFileExists(plainUnit));
  EXPECT_EQ(manager.systemctl({"is-active", plainUnit + ".path"}), "active\n");
  EXPECT_EQ(manager.systemctl({"--failed", "--no-legend", "--plain"}), "");
}

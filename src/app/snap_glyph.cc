#include "app/snap_glyph.h"

#include <libgen.h>
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run_driver.h"
#include "app/settings.h"
#include "app/usage.h"
#include "base/console.h"
#include "base/program_info.h"
#include "iconify/webloc_iconifier.h"
#include "platform/desktop/service_manager.h"
#include "platform/desktop/thumbnailer_registration.h"
#include "platform/system/background_work.h"
#include "platform/system/executable_path.h"
#include "platform/system/file_reference.h"
#include "platform/web/web_engine.h"
#include "update/dvcli_auto_updater.h"
#include "watch/launch_agent.h"

namespace app {

namespace {

// How long a watched run waits at most for the other watch of its folder.
constexpr double PARTNER_WAIT_SECONDS = 10;

// snapglyph-thumbnailer in the folder of the running executable.
std::string thumbnailerBesideUs() {
  std::string path = platform::executablePath();
  if (path.empty()) return {};
  return path.substr(0, path.rfind('/') + 1) + "snapglyph-thumbnailer";
}

// -u: the update check, with the update site's settings.
int checkForUpdates() {
  // A site setting that names no usable site ends the check like a failed one.
  std::optional<std::string> problem;
  update::UpdateSettings settings = updateSettingsOfThisRun(&problem);
  if (problem) {
    Printf("Checking for updates... ");
    PrintfErr("...%@", *problem);
    return 0;
  }
  update::DVCLIAutoUpdater updater("snapGlyph", versionNumberStr());
  updater.setDelegate(std::make_shared<update::SnapGlyphAutoUpdaterDelegate>(settings.siteBaseURL));
  updater.setSettings(settings);
  updater.checkForUpdatesWithUI();
  return 0;
}

}  // namespace

int snapGlyphMain(int argc, char** argv) {
  // A closed output stream must not end the run: a failed write is dropped
  // and the caller goes on (the console ignores write errors).
  ::signal(SIGPIPE, SIG_IGN);
  // Large blocks (browser messages of megabytes, captures, icons) go back to
  // the system when freed, rather than staying resident in the heap.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  std::string argv0 = argc > 0 && argv[0] ? argv[0] : "snapGlyph";
  programInvocation = argv0;
  std::string programName = ::basename(argv0.data());
  // The conventions people type first, when they are the only argument (a
  // file named like one is still reachable as ./--help).
  std::string only = argc == 2 && argv[1] ? argv[1] : "";
  if (argc <= 1 || only == "-h" || only == "--help") {
    Printf(USAGE_FORMAT, programName, programName, programName, programName, versionNumberStr());
    return 0;
  }
  if (only == "--version") {
    Printf("snapGlyph %@\n", versionNumberStr());
    return 0;
  }
  std::vector<std::string> arguments(argv + 1, argv + argc);
  RunOptions options = scanArguments(arguments);
  if (options.verbose) arg_verbose = true;

  if (options.firstArgumentIsUpdate) return checkForUpdates();
  if (options.listAgents) {
    watch::printLaunchAgentWatchPaths();
    return 0;
  }
  if (options.addAgent) {
    // Only the watch's own setting is read here: the rest is for its runs.
    platform::WatchOptions watch;
    watch.refreshAfterSeconds = refreshAfterSetting();
    return watch::generateLaunchAgent(options.path, watch) ? 0 : 1;
  }

  platform::raiseDescriptorLimit();
  Settings settings = settingsOfThisRun();
  platform::setBackgroundThreads(settings.backgroundThreads);
  options.followFolder = settings.watchedRun;
  options.reportFile = settings.runReport;
  options.markDeadLinks = settings.markDeadLinks;
  options.refreshAfterSeconds = settings.refreshAfterSeconds;
  platform::WebEngine engine(settings.engine);
  engine.setFailureReporter(
      [&engine](bool atStart, const std::string& reason, const std::string& browserLog) {
        if (atStart) PrintfErr("Error: cannot start the web browser (%@).\n", reason);
        if (atStart && !engine.browserIsInstalled())
          PrintfErr(
              "Install the package chromium-headless-shell (or chromium), or set CHROME_PATH to a "
              "Chromium or Chrome binary.\n");
        if (!browserLog.empty()) VerbosePrintf("Browser output:\n%@\n", TextBlock{browserLog});
      });
  engine.setNoteHandler([](const std::string& note) { VerbosePrintf("Web engine: %@\n", note); });
  size_t iconsSet = 0;
  FollowUpHooks hooks{[&engine] { engine.shutdown(); },
                      [](const std::function<bool()>& othersWait) {
                        platform::waitUntilTheOtherWatchWatches(PARTNER_WAIT_SECONDS, othersWait);
                      }};
  int status = runIconifyingMode<iconify::WeblocIconifier>(options, &engine, &iconsSet, hooks);
  engine.shutdown();
  // A run from the build folder that set icons makes the thumbnailer beside
  // it known to the file managers that need one (the package installs it
  // system-wide).
  if (iconsSet > 0) {
    std::string note = platform::registerThumbnailerForUser(thumbnailerBesideUs(), false);
    if (!note.empty()) VerbosePrintf("snapGlyph %@\n", note);
  }
  return status;
}

}  // namespace app

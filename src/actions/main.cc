// snapglyph-action: what the file managers' right-click actions run.
//   snapglyph-action refresh FILE...     snapGlyph -f on each link file
//   snapglyph-action make FOLDER...      snapGlyph on each folder
//   snapglyph-action watch FOLDER...     snapGlyph -a on each folder
//   snapglyph-action check FOLDER...     the folders' dead links found and marked
//   snapglyph-action --install-for-user  (or --uninstall-for-user)
//   snapglyph-action --write-files FOLDER
// An action has no terminal: with SNAPGLYPH_NOTIFY=1 (the action files set
// it) and standard error not a terminal, it ends with a desktop notification
// ("12 page icons set, 1 failed") naming what failed; every run's output is
// kept in $XDG_STATE_HOME/snapGlyph/actions.log.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "actions/action_files.h"
#include "actions/action_log.h"
#include "actions/link_check.h"
#include "actions/run_tally.h"
#include "actions/user_actions.h"
#include "base/path.h"
#include "iconify/link_health.h"
#include "iconify/run_report.h"
#include "platform/desktop/custom_icon_store.h"
#include "platform/desktop/notifications.h"
#include "platform/system/executable_path.h"
#include "platform/system/file_system.h"
#include "platform/system/process.h"

namespace {

const char* const USAGE =
    "usage: snapglyph-action refresh FILE...\n"
    "       snapglyph-action make FOLDER...\n"
    "       snapglyph-action watch FOLDER...\n"
    "       snapglyph-action check FOLDER...\n"
    "       snapglyph-action --install-for-user | --uninstall-for-user\n"
    "       snapglyph-action --write-files FOLDER\n";

// snapGlyph beside this program (a build folder, /usr/bin), else on PATH.
std::string snapGlyphProgram() {
  std::string beside = base::appendingPathComponent(
      base::deletingLastPathComponent(platform::executablePath()), "snapGlyph");
  return platform::fileExistsAtPath(beside) ? beside : "snapGlyph";
}

struct Outcome {
  actions::RunTally tally;
  std::string watched;  // the folders now watched, for the notice of "watch"
  std::string icon;     // an icon for the notice: the page icon of one file refreshed
};

Outcome runAll(const std::string& action, const std::vector<std::string>& paths,
               actions::ActionLog& log) {
  Outcome outcome;
  std::string program = snapGlyphProgram();
  for (const std::string& path : paths) {
    std::vector<std::string> argv = {program};
    if (action == "refresh") argv.insert(argv.end(), {"-v", "-f"});
    if (action == "make") argv.push_back("-v");
    if (action == "watch") argv.push_back("-a");
    if (action == "check") argv.insert(argv.end(), {"-v", "-f"});
    argv.push_back(path);
    platform::ProcessOptions options;
    options.stdinFromNull = true;
    options.stdoutPath = log.outputFile();
    options.stderrPath = log.errorFile();
    options.extraEnvironment = {std::string(iconify::RUN_REPORT_SETTING) + "=" + log.reportFile()};
    if (action == "check")
      options.extraEnvironment.push_back(std::string(iconify::MARK_DEAD_LINKS_SETTING) + "=1");
    platform::ProcessResult result = platform::runProcess(argv, options);
    auto [out, err] = log.takeOutput(argv);
    std::string report = log.takeReport();
    int status = !result.started ? 127 : result.signaled ? 128 : result.exitStatus;
    if (!result.started) err = "cannot run " + program + ": " + result.failure + "\n" + err;
    actions::RunTally tally = actions::tallyOfRun(report, err, status);
    // A run that failed as a whole is named by what it was run on.
    for (actions::Failure& failure : tally.failures)
      if (failure.name.empty()) failure.name = base::lastPathComponent(path);
    if (action == "watch" && status == 0) {
      outcome.watched += (outcome.watched.empty() ? "" : ", ") + base::lastPathComponent(path);
    }
    if (action == "refresh" && paths.size() == 1 && tally.iconsSet == 1)
      outcome.icon = platform::customIconFileForPath(path);
    outcome.tally.add(tally);
  }
  return outcome;
}

platform::Notice noticeOf(const std::string& action, const Outcome& outcome,
                          const std::string& logFile) {
  platform::Notice notice;
  const actions::RunTally& tally = outcome.tally;
  if (action == "watch")
    notice.summary = tally.failures.empty() ? "Watching " + outcome.watched + " for new links"
                                            : "Cannot watch for new links";
  else
    notice.summary = actions::summaryOf(tally);
  constexpr size_t NAMED = 5;
  for (size_t i = 0; i < tally.failures.size() && i < NAMED; ++i) {
    const actions::Failure& failure = tally.failures[i];
    notice.body += (failure.name.empty() ? "" : failure.name + ": ") + failure.reason + "\n";
  }
  if (tally.failures.size() > NAMED)
    notice.body += "and " + std::to_string(tally.failures.size() - NAMED) + " more\n";
  if (!tally.failures.empty()) notice.body += "Details: " + logFile;
  notice.icon = outcome.icon;
  return notice;
}

// Check links: the pages a request cannot settle are loaded by a marking run
// each; the notice names the dead links by cause.
platform::Notice checkFolders(const std::vector<std::string>& folders, actions::ActionLog& log,
                              bool* failed) {
  std::vector<std::string> checked;
  std::map<std::string, std::vector<std::string>> dead;
  size_t links = 0, loaded = 0;
  for (const std::string& folder : folders) {
    actions::LinkCheckPlan plan = actions::planLinkCheck(folder);
    runAll("check", plan.pagesToLoad, log);
    loaded += plan.pagesToLoad.size();
    checked.insert(checked.end(), plan.pagesToLoad.begin(), plan.pagesToLoad.end());
    checked.insert(checked.end(), plan.aliveByRequest.begin(), plan.aliveByRequest.end());
    for (const auto& [path, words] : plan.deadNotMarked) checked.push_back(path);
    links += plan.pagesToLoad.size() + plan.aliveByRequest.size() + plan.deadNotMarked.size();
  }
  for (auto& [words, names] : actions::deadLinksByCause(checked))
    dead[words].insert(dead[words].end(), names.begin(), names.end());
  size_t deadCount = 0;
  platform::Notice notice;
  for (const auto& [words, names] : dead) {
    deadCount += names.size();
    std::string line = words + ":";
    for (size_t i = 0; i < names.size(); ++i) line += (i ? ", " : " ") + names[i];
    notice.body += line + "\n";
    log.note("dead links, " + line);
  }
  log.note(std::to_string(links) + " links checked, " + std::to_string(loaded) +
           " of them by loading their pages");
  notice.summary = links == 0       ? "No link files found"
                   : deadCount == 0 ? "No dead links among " + std::to_string(links) + " links"
                                    : std::to_string(deadCount) +
                                          (deadCount == 1 ? " dead link" : " dead links") +
                                          " among " + std::to_string(links);
  if (deadCount > 0) notice.body += "Details: " + log.file();
  *failed = deadCount > 0;
  return notice;
}

// Shown as a desktop notification when the action files asked for one and
// no terminal is there, else printed.
void showNotice(const platform::Notice& notice, actions::ActionLog& log) {
  const char* notify = std::getenv(actions::NOTIFY_SETTING);
  bool wanted = notify && std::strcmp(notify, "1") == 0 && !::isatty(2);
  std::string reason;
  bool shown = wanted && platform::showNotice(notice, &reason);
  if (wanted && !shown) log.note("no notification: " + reason);
  if (!shown)
    std::printf("%s\n%s%s", notice.summary.c_str(), notice.body.c_str(),
                notice.body.empty() ? "" : "\n");
}

int runAction(const std::string& action, const std::vector<std::string>& paths) {
  actions::ActionLog log;
  log.begin(action, paths);
  if (action == "check") {
    bool dead = false;
    platform::Notice notice = checkFolders(paths, log, &dead);
    showNotice(notice, log);
    return dead ? 1 : 0;
  }
  Outcome outcome = runAll(action, paths, log);
  platform::Notice notice = noticeOf(action, outcome, log.file());
  showNotice(notice, log);
  return outcome.tally.failures.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--install-for-user") {
    std::string refusal;
    auto done = actions::installForUser(platform::executablePath(), &refusal);
    if (!done) {
      std::fprintf(stderr, "snapglyph-action: %s\n", refusal.c_str());
      return 1;
    }
    std::printf("%s", done->c_str());
    return 0;
  }
  if (args.size() == 1 && args[0] == "--uninstall-for-user") {
    std::printf("%s", actions::uninstallForUser().c_str());
    return 0;
  }
  if (args.size() == 2 && args[0] == "--write-files") {
    std::string reason;
    if (!actions::writeActionFiles(args[1], "snapglyph-action", &reason)) {
      std::fprintf(stderr, "snapglyph-action: %s\n", reason.c_str());
      return 1;
    }
    return 0;
  }
  bool known = !args.empty() && (args[0] == "refresh" || args[0] == "make" || args[0] == "watch" ||
                                 args[0] == "check");
  if (!known || args.size() < 2) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  // A file manager passes absolute paths, a person at a terminal may not:
  // a relative path is taken as the shell means it, from the working folder.
  std::vector<std::string> paths;
  for (auto path = args.begin() + 1; path != args.end(); ++path)
    paths.push_back(base::isAbsolutePath(*path)
                        ? *path
                        : base::standardizePath(
                              base::appendingPathComponent(platform::currentFolder(), *path)));
  return runAction(args[0], paths);
}

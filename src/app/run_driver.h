// The iconifying mode: collects the link files of the path, creates one
// worker per file that needs an icon, starts them all and runs the main loop
// in slices until every worker is done. Written over the worker type, so the
// driver can be exercised with a stand-in worker.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/folder_follow_up.h"
#include "app/options.h"
#include "app/progress_line.h"
#include "base/console.h"
#include "base/path.h"
#include "iconify/iconifier_context.h"
#include "iconify/link_file.h"
#include "iconify/run_report.h"
#include "platform/system/file_system.h"
#include "platform/system/folder_lock.h"
#include "platform/system/run_loop.h"
#include "platform/web/web_engine.h"

namespace app {

// The link files named by an existing path, each read once: the file
// itself, or the entries directly in the folder that a folder run takes
// (every .webloc, and the .desktop and .url links that hold an address;
// iconify/link_file.h). Absent (after printing the error) when a single
// file is of no link kind.
std::optional<std::vector<iconify::LinkFile>> collectLinkFiles(const std::string& path,
                                                               bool isDirectory);

// Creates webViewPrefs from the options, settings applied in a fixed order.
std::shared_ptr<platform::WebPreferences> createWebViewPrefs(const RunOptions& options);

// Decodes the built-in base icon; stops the process with "baseIconImage is
// nil" when it does not decode.
platform::Image decodeBaseIconImage();

// Validates the path; prints the path error and returns 1 when it does not exist.
bool validateIconifyPath(const std::string& path, bool* isDirectory);

// Adds the file's record to the run report (nothing when reportFile is "").
void addToRunReport(const std::string& reportFile, const iconify::ReportedFile& file);

// Whether the file's icon is one this tool set more than seconds ago.
bool iconIsOlderThan(const std::string& path, uint64_t seconds);

// The workers of one iconifying run and the main loop that drives them.
template <typename Worker>
class IconifyingRun {
 public:
  IconifyingRun(const RunOptions& options, platform::WebEngine* engine, size_t files)
      : options_(options), progress_(files) {
    context_.webEngine = engine;
    context_.webViewPrefs = createWebViewPrefs(options);
    context_.screenshotDelaySec = options.delaySec;
    context_.markDeadLinks = options.markDeadLinks;
  }
  IconifyingRun(const IconifyingRun&) = delete;
  IconifyingRun& operator=(const IconifyingRun&) = delete;
  // The workers go first: they use the context to the end.
  ~IconifyingRun() { workers_.clear(); }

  const iconify::IconifierContext& context() const { return context_; }

  // Creates a worker for each path without an icon of its own (every path
  // with -f), decodes the base icon before the first, then starts them all.
  // Returns how many it started.
  size_t take(const std::vector<iconify::LinkFile>& links) {
    size_t first = workers_.size();
    for (const iconify::LinkFile& link : links) {
      const std::string& path = link.path;
      if (working(path)) continue;
      if (!options_.force && iconify::linkFileHasCustomIcon(link) && !dueForRefresh(path)) {
        VerbosePrintf("File already has a custom icon: %@\n", path);
        ++skipped_;
        addToRunReport(options_.reportFile, {iconify::FileOutcome::PassedOver, path, {}});
        continue;
      }
      auto worker = std::make_unique<Worker>(context_);
      worker->setLinkFile(link);
      workers_.push_back(std::move(worker));
    }
    if (workers_.size() > first && !context_.baseIconImage)
      context_.baseIconImage = decodeBaseIconImage();
    for (size_t i = first; i < workers_.size(); ++i)
      workers_[i]->startLoadingWithFavicon(!options_.noFavicon);
    return workers_.size() - first;
  }

  // Runs the main loop in slices until every worker is finished; takeMore,
  // asked after each slice, may start more workers.
  void runUntilFinished(const std::function<size_t()>& takeMore) {
    for (;;) {
      bool sourcesLeft = platform::runMainLoopSlice(0.2);
      reportFinished();
      size_t started = takeMore ? takeMore() : 0;
      showProgress();
      if (started == 0 && (!sourcesLeft || allFinished())) break;
    }
  }

  // Ends the progress line with the summary; returns the icons set.
  size_t finish() {
    reportFinished();
    size_t iconsSet = 0;
    for (auto& worker : workers_) iconsSet += worker->iconSet();
    progress_.finish(iconsSet, workers_.size() - iconsSet, skipped_);
    return iconsSet;
  }

 private:
  // A worker that is done may still wait for the capture of a composition
  // it started (the capture arrives asynchronously here): the run waits for it.
  static bool finished(const Worker& worker) {
    return worker.doneIconizing() && !worker.compositionPending();
  }
  bool allFinished() const {
    for (auto& worker : workers_)
      if (!finished(*worker)) return false;
    return true;
  }
  // Whether a worker for the path is still at work (a file changed while
  // its page loads is not taken twice at once).
  // Whether the icon the file has is one of ours set longer ago than
  // SNAPGLYPH_REFRESH_AFTER (told with -v).
  bool dueForRefresh(const std::string& path) const {
    if (options_.refreshAfterSeconds == 0 || !iconIsOlderThan(path, options_.refreshAfterSeconds))
      return false;
    VerbosePrintf("Icon set longer ago than SNAPGLYPH_REFRESH_AFTER, made again: %@\n", path);
    return true;
  }
  bool working(const std::string& path) const {
    for (auto& worker : workers_)
      if (!finished(*worker) && worker->weblocFilePath() == path) return true;
    return false;
  }
  // Each worker's outcome goes into the run report once, when it is finished.
  void reportFinished() {
    if (options_.reportFile.empty()) return;
    reported_.resize(workers_.size());
    for (size_t i = 0; i < workers_.size(); ++i) {
      const Worker& worker = *workers_[i];
      if (reported_[i] || !finished(worker)) continue;
      reported_[i] = true;
      std::string path = worker.weblocFilePath().value_or("");
      if (worker.iconSet())
        addToRunReport(options_.reportFile, {iconify::FileOutcome::IconSet, path, {}});
      else
        addToRunReport(options_.reportFile,
                       {iconify::FileOutcome::Failed, path,
                        worker.failure().empty() ? "no icon was set" : worker.failure()});
    }
  }
  void showProgress() {
    if (!progress_.shown()) return;
    size_t done = 0, failed = 0;
    std::string loading;
    for (auto& worker : workers_) {
      if (finished(*worker)) {
        ++done;
        failed += !worker->iconSet();
      } else if (loading.empty()) {
        loading = base::lastPathComponent(worker->weblocFilePath().value_or(""));
      }
    }
    progress_.update(done, failed, workers_.size(), loading);
  }

  const RunOptions& options_;
  iconify::IconifierContext context_;
  ProgressLine progress_;
  std::vector<std::unique_ptr<Worker>> workers_;
  size_t skipped_ = 0;
  std::vector<bool> reported_;  // by worker: its outcome is in the run report
};

// What a run that the folder's watch started calls on its way: endOfPass
// each time its workers are all finished, before it looks again (the caller
// ends the browser there: a file may arrive while it closes); beforeLastLook
// once nothing more was found, before the look that ends the run (the
// caller waits there until the folder is watched again; othersWait tells
// whether another run waits for the folder, which then looks after this one).
struct FollowUpHooks {
  std::function<void()> endOfPass;
  std::function<void(const std::function<bool()>& othersWait)> beforeLastLook;
};

// The iconifying mode: workers' pages load in engine (absent only for
// stand-in workers). *iconsSetOut, when given, is how many icons the run
// set. A run that the folder's watch started (options.followFolder) also
// takes what arrives while it runs (app/folder_follow_up.h).
template <typename Worker>
int runIconifyingMode(const RunOptions& options, platform::WebEngine* engine,
                      size_t* iconsSetOut = nullptr, const FollowUpHooks& hooks = {}) {
  bool isDirectory = false;
  if (!validateIconifyPath(options.path, &isDirectory)) return 1;
  bool follow = options.followFolder && isDirectory;
  std::string parent = base::deletingLastPathComponent(options.path);
  std::string folder = isDirectory ? options.path : parent.empty() ? std::string(".") : parent;
  platform::FolderLock lock(
      folder, follow ? platform::FolderLock::Kind::WaitAlone : platform::FolderLock::Kind::Shared);
  // A run killed while it rewrote a link file left its staged copy here.
  platform::removeAbandonedTemporaryFiles(folder);
  std::optional<FolderFollowUp> followUp;
  if (follow) followUp.emplace(options.path);  // watching before the first listing
  auto work = collectLinkFiles(options.path, isDirectory);
  if (!work) return 1;
  if (followUp) *work = followUp->newOrChanged(*work);

  IconifyingRun<Worker> run(options, engine, work->size());
  // Looks again while the folder keeps changing, until a look finds
  // something to do or nothing changed since the last one.
  std::function<size_t()> takeMore;
  if (followUp) {
    takeMore = [&]() -> size_t {
      while (followUp->lookDue()) {
        auto listed = collectLinkFiles(options.path, true);
        if (size_t started =
                run.take(followUp->newOrChanged(listed.value_or(std::vector<iconify::LinkFile>{}))))
          return started;
      }
      return 0;
    };
  }
  // The look that ends a watched run, also one that found nothing at all
  // (its file was taken by the run it waited for): a file written after it
  // must find a watch armed.
  auto lastLookFindsMore = [&] {
    if (hooks.beforeLastLook) hooks.beforeLastLook([&lock] { return lock.othersWait(); });
    return takeMore() > 0;
  };
  if (run.take(*work) == 0 && !(takeMore && (takeMore() > 0 || lastLookFindsMore()))) return 0;
  for (;;) {
    run.runUntilFinished(takeMore);
    if (!followUp) break;
    if (hooks.endOfPass) hooks.endOfPass();
    if (takeMore() == 0 && !lastLookFindsMore()) break;
  }
  size_t iconsSet = run.finish();
  if (iconsSetOut) *iconsSetOut = iconsSet;
  return 0;
}

}  // namespace app

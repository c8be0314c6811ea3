// The iconifying mode: collects the link files of the path, creates one
// worker per file that needs an icon, starts them all and runs the main loop
// in slices until every worker is done. Written over the worker type, so the
// driver can be exercised with a stand-in worker.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/path.h"
#include "iconify/link_file.h"
#include "main/options.h"
#include "main/progress_line.h"
#include "platform/system/run_loop.h"

namespace app {

// The link files named by an existing path: the file itself, or the entries
// directly in the folder that are link files with an address (every .webloc,
// and the .desktop and .url links that hold one; iconify/link_file.h).
// Absent (after printing the error) when a single file is of no link kind.
std::optional<std::vector<std::string>> collectWeblocPaths(const std::string& path,
                                                           bool isDirectory);

// Creates webViewPrefs from the options, settings applied in a fixed order.
void createWebViewPrefs(const RunOptions& options);

// Decodes the built-in base icon into baseIconImage; stops the process with
// "baseIconImage is nil" when it does not decode.
void decodeBaseIconImage();

// Releases baseIconImage.
void releaseBaseIconImage();

// Validates the path; prints the path error and returns 1 when it does not exist.
bool validateIconifyPath(const std::string& path, bool* isDirectory);

// *iconsSet, when given, is how many icons the run set.
template <typename Worker>
int runIconifyingMode(const RunOptions& options, size_t* iconsSetOut = nullptr) {
  bool isDirectory = false;
  if (!validateIconifyPath(options.path, &isDirectory)) return 1;
  auto work = collectWeblocPaths(options.path, isDirectory);
  if (!work) return 1;
  createWebViewPrefs(options);

  std::vector<std::unique_ptr<Worker>> workers;
  size_t skipped = 0;
  for (const std::string& path : *work) {
    if (!options.force && iconify::linkFileHasCustomIcon(path)) {
      VerbosePrintf("File already has a custom icon: %@\n", path);
      ++skipped;
      continue;
    }
    auto worker = std::make_unique<Worker>();
    worker->setWeblocFilePath(path);
    workers.push_back(std::move(worker));
  }
  if (workers.empty()) return 0;

  decodeBaseIconImage();
  ProgressLine progress(work->size());
  for (auto& worker : workers) worker->startLoadingWithFavicon(!options.noFavicon);

  // A worker that is done may still wait for the capture of a composition it
  // started (the capture arrives asynchronously here): the run waits for it.
  size_t done = 0, failed = 0;
  auto finished = [](const Worker& worker) {
    return worker.doneIconizing() && !worker.compositionPending();
  };
  while (platform::runMainLoopSlice(0.2)) {
    bool allDone = true;
    for (auto& worker : workers) {
      if (!finished(*worker)) {
        allDone = false;
        break;
      }
    }
    if (progress.shown()) {
      done = failed = 0;
      std::string loading;
      for (auto& worker : workers) {
        if (finished(*worker)) {
          ++done;
          failed += !worker->iconSet();
        } else if (loading.empty()) {
          loading = base::lastPathComponent(worker->weblocFilePath().value_or(""));
        }
      }
      progress.update(done, failed, workers.size(), loading);
    }
    if (allDone) break;
  }
  size_t iconsSet = 0;
  for (auto& worker : workers) iconsSet += worker->iconSet();
  if (iconsSetOut) *iconsSetOut = iconsSet;
  progress.finish(iconsSet, workers.size() - iconsSet, skipped);
  releaseBaseIconImage();
  workers.clear();
  return 0;
}

}  // namespace app

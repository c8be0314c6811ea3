// The run's progress on a terminal: when standard error is a terminal (and
// only then) one line at its bottom, redrawn in place, tells how many files
// are done of how many, how many failed so far and which file is loading; at
// the end one summary line stays. Output to files and pipes never sees it.
#pragma once

#include <cstddef>
#include <string>

#include "base/console.h"

namespace app {

class ProgressLine : public ConsoleStatusLine {
 public:
  // Shown only when standard error is a terminal.
  explicit ProgressLine(size_t files);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() override;

  bool shown() const { return onTerminal_; }
  // The state after a slice of the run; redrawn when it changed.
  void update(size_t done, size_t failed, size_t workers, const std::string& loading);
  // Replaces the line by the summary: "60 files: 55 icons set, 2 failed, 3 skipped".
  void finish(size_t iconsSet, size_t failed, size_t skipped);

  // ConsoleStatusLine
  void hide() override;
  void show() override;

 private:
  std::string text() const;

  size_t files_;
  bool onTerminal_;
  bool visible_ = false;
  size_t done_ = 0, failed_ = 0, workers_ = 0;
  std::string loading_, drawn_;
};

}  // namespace app

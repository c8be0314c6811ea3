// The command-line option scan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct RunOptions {
  bool firstArgumentIsUpdate = false;  // "-u" counts only as the first argument
  bool listAgents = false;             // -w
  bool addAgent = false;               // -a
  bool force = false;                  // -f
  bool verbose = false;                // -v
  bool noFavicon = false;              // -ni
  bool java = false;                   // +j / -j
  bool javaScript = true;              // +js / -js
  bool plugIns = false;                // +p / -p
  double delaySec = 0;                 // -d <sec>
  std::string path;                    // the last argument, standardised
  // Not an option: set for the runs a folder's watch starts (its service
  // unit sets SNAPGLYPH_WATCHED_RUN=1), which take what arrives while they run.
  bool followFolder = false;
  // Not an option either: the file a program that started the run reads its
  // outcome from (SNAPGLYPH_RUN_REPORT, iconify/run_report.h); "" for none.
  std::string reportFile{};
  // Nor this: SNAPGLYPH_MARK_DEAD_LINKS=1 (iconify/link_health.h).
  bool markDeadLinks = false;
  // Nor this: SNAPGLYPH_REFRESH_AFTER in seconds, 0 for never.
  uint64_t refreshAfterSeconds = 0;
};

// Scans the arguments after the program name (at least one). Every argument
// is compared exactly with the option words; unknown words are ignored; the
// value after -d is scanned as an argument too; later words override earlier ones.
RunOptions scanArguments(const std::vector<std::string>& arguments);

// The -d value: the leading decimal number of the text (0 when there is none
// or the text is not UTF-8), truncated toward zero, made non-negative; a value
// outside the signed 32-bit range gives 0.
double delaySecondsFromText(const std::string& text);

}  // namespace app

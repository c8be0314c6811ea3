#include "actions/run_tally.h"

#include <set>

#include "base/path.h"

namespace actions {

namespace {

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string nameOf(std::string_view path) {
  return base::lastPathComponent(std::string(path));
}

// A failure block: its first line and the indented lines after it, e.g.
//   " -> FAIL: /a/x.webloc" / "    http://..." / "    <error>" / "    <detail>"
//   " -> FAIL: Cannot set icon: <why>" / "    /a/x.webloc"
Failure failureOf(std::string_view head, const std::vector<std::string_view>& details) {
  constexpr std::string_view FAIL = " -> FAIL: ", NO_URL = " -> cannot get URL for: ";
  if (startsWith(head, NO_URL))
    return {nameOf(head.substr(NO_URL.size())), "the file holds no web address"};
  std::string_view text = head.substr(FAIL.size());
  if (startsWith(text, "/"))
    return {nameOf(text), details.size() >= 2 ? std::string(details[1]) : std::string()};
  for (std::string_view detail : details)
    if (startsWith(detail, "/")) return {nameOf(detail), std::string(text)};
  return {"", std::string(text)};
}

}  // namespace

void RunTally::add(const RunTally& other) {
  iconsSet += other.iconsSet;
  skipped += other.skipped;
  failures.insert(failures.end(), other.failures.begin(), other.failures.end());
}

RunTally tallyOfRun(std::string_view out, std::string_view err, int exitStatus) {
  RunTally tally;
  // A file's icon set again (its site icon came late) is one icon.
  std::set<std::string_view> set;
  for (std::string_view line : linesOf(out)) {
    if (startsWith(line, " -> done: ") && set.insert(line).second) ++tally.iconsSet;
    if (startsWith(line, "File already has a custom icon: ")) ++tally.skipped;
  }
  std::vector<std::string_view> lines = linesOf(err);
  std::string firstLine;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (firstLine.empty() && !line.empty()) firstLine = std::string(line);
    if (!startsWith(line, " -> FAIL: ") && !startsWith(line, " -> cannot get URL for: ")) continue;
    std::vector<std::string_view> details;
    for (size_t j = i + 1; j < lines.size() && startsWith(lines[j], "    "); ++j)
      details.push_back(lines[j].substr(4));
    tally.failures.push_back(failureOf(line, details));
  }
  if (exitStatus != 0 && tally.failures.empty())
    tally.failures.push_back({"", firstLine.empty()
                                      ? "snapGlyph ended with status " + std::to_string(exitStatus)
                                      : firstLine});
  return tally;
}

std::string summaryOf(const RunTally& tally) {
  if (tally.iconsSet == 0 && tally.failures.empty() && tally.skipped == 0)
    return "No link files found";
  std::string text =
      std::to_string(tally.iconsSet) + (tally.iconsSet == 1 ? " page icon set" : " page icons set");
  if (!tally.failures.empty()) text += ", " + std::to_string(tally.failures.size()) + " failed";
  if (tally.skipped != 0) text += ", " + std::to_string(tally.skipped) + " skipped";
  return text;
}

}  // namespace actions

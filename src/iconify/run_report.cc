/*
 * Writes one file's result as three NUL-ended fields and reads a whole report of such records
 * back. Both directions look their outcome words up in the same table, so a word changed there
 * changes for writer and reader alike.
 */
#include "iconify/run_report.h"

#include <array>
#include <optional>

namespace iconify {

namespace {

constexpr std::array<std::pair<FileOutcome, std::string_view>, 3> KINDS{{
    {FileOutcome::IconSet, "set"},
    {FileOutcome::Failed, "failed"},
    {FileOutcome::PassedOver, "skipped"},
}};

std::optional<FileOutcome> outcomeNamed(std::string_view name) {
  for (const auto& [outcome, word] : KINDS)
    if (word == name) return outcome;
  return std::nullopt;
}

std::string_view nameOf(FileOutcome outcome) {
  for (const auto& [kind, word] : KINDS)
    if (kind == outcome) return word;
  return {};
}

}  // namespace

std::string runReportRecord(const ReportedFile& file) {
  std::string record(nameOf(file.outcome));
  record += '\0';
  record += file.path;
  record += '\0';
  record += file.reason;
  record += '\0';
  return record;
}

std::vector<ReportedFile> parseRunReport(std::string_view report) {
  std::vector<ReportedFile> files;
  std::vector<std::string_view> fields;
  // An empty reason still ends in its NUL, so "set", a path and nothing give three fields. Bytes
  // after the last NUL never become a field.
  for (size_t end; (end = report.find('\0')) != std::string_view::npos;) {
    fields.push_back(report.substr(0, end));
    report.remove_prefix(end + 1);
    if (fields.size() < 3) continue;
    if (auto outcome = outcomeNamed(fields[0]))
      files.push_back({*outcome, std::string(fields[1]), std::string(fields[2])});
    // Cleared for an unknown outcome word too, so the next record starts at its own first field.
    fields.clear();
  }
  return files;
}

}  // namespace iconify

// The run report: what an iconifying run did with each link file, written
// for another program (snapglyph-action) rather than for people, so that no
// program reads the human output back. One record per file: its outcome,
// its path and, for a failure, the first line that says why. Fields end in
// a NUL byte, which no path or reason holds, so any file name reads back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace iconify {

// The environment setting that names the file a run appends its report to.
inline constexpr const char* RUN_REPORT_SETTING = "SNAPGLYPH_RUN_REPORT";

enum class FileOutcome { IconSet, Failed, PassedOver };

struct ReportedFile {
  FileOutcome outcome = FileOutcome::Failed;
  std::string path;
  std::string reason;  // empty unless the file failed
};

// The bytes of one record.
std::string runReportRecord(const ReportedFile& file);

// The records of a report, in order; a record cut short (a run killed while
// it wrote) or of an unknown kind is left out.
std::vector<ReportedFile> parseRunReport(std::string_view report);

}  // namespace iconify

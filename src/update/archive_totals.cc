/*
 * Measures an archive before extraction by running zipinfo, with its output sent to totals.txt in
 * the update folder, and parsing the summary line. The numbers are then held against the limits. A
 * failed reading travels as an absent value, which the second step refuses, so an archive of
 * unknown size is not let through.
 */
#include "update/archive_totals.h"

#include <cstdio>

#include "base/reason.h"
#include "platform/system/file_system.h"
#include "platform/system/process.h"
#include "update/update_limits.h"

namespace update {

std::optional<ArchiveTotals> readArchiveTotals(const UpdateFolder& folder) {
  platform::ProcessOptions options;
  options.stdoutPath = folder.path("totals.txt");
  options.stdinFromNull = true;
  platform::ProcessResult result =
      platform::runProcess({"zipinfo", "-t", folder.archivePath()}, options);
  auto text = platform::readFileLimited(options.stdoutPath, 4096);
  if (!result.succeeded() || !text) return std::nullopt;
  // "2 files, 3145728 bytes uncompressed, 3072 bytes compressed:  99.9%"
  unsigned long long entries = 0, bytes = 0;
  // "%*[s]" takes the plural "s" without counting as a result, so "2 files, 3145728 bytes" yields
  // two values. It needs at least one "s", so "1 file, 500 bytes" stops after one value and the
  // second format reads it.
  if (std::sscanf(text->c_str(), "%llu file%*[s], %llu bytes uncompressed", &entries, &bytes) !=
          2 &&
      std::sscanf(text->c_str(), "%llu file, %llu bytes uncompressed", &entries, &bytes) != 2)
    return std::nullopt;
  return ArchiveTotals{entries, bytes};
}

bool archiveMayBeExtracted(const std::optional<ArchiveTotals>& totals, uint64_t maxExtractedBytes,
                           std::string* reason) {
  if (!totals) {
    base::setReason(reason, "its list of contents cannot be read");
    return false;
  }
  // Both limits are inclusive: a total exactly at the limit passes.
  if (totals->entries > MAX_ARCHIVE_ENTRIES) {
    base::setReason(reason, "it holds " + std::to_string(totals->entries) + " entries, more than " +
                                std::to_string(MAX_ARCHIVE_ENTRIES));
    return false;
  }
  if (totals->uncompressedBytes > maxExtractedBytes) {
    base::setReason(reason, "its contents take " + sizeText(totals->uncompressedBytes) +
                                ", more than " + sizeText(maxExtractedBytes));
    return false;
  }
  return true;
}

}  // namespace update

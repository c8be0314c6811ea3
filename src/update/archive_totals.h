// What a downloaded archive would unpack to, from `zipinfo -t`, so that even
// a signed archive cannot fill the disk when it is extracted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "update/update_folder.h"

namespace update {

struct ArchiveTotals {
  uint64_t entries = 0, uncompressedBytes = 0;
};

// The totals of the folder's archive; absent when zipinfo fails or says
// something else.
std::optional<ArchiveTotals> readArchiveTotals(const UpdateFolder& folder);

// Whether the archive may be extracted: its totals known and within the
// limits (update_limits.h); false with the reason otherwise.
bool archiveMayBeExtracted(const std::optional<ArchiveTotals>& totals, uint64_t maxExtractedBytes,
                           std::string* reason);

}  // namespace update

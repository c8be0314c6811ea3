// Fixed bounds of a self-update, so that an update site (or someone who
// controls it) can neither starve nor flood the tool; the others are
// settings (update_settings.h).
#pragma once

#include <cstdint>
#include <string>

namespace update {

// Entries an archive may hold.
inline constexpr uint64_t MAX_ARCHIVE_ENTRIES = 10000;
inline constexpr long LOW_SPEED_BYTES_PER_SECOND = 1024;

// "256 MiB", "1.5 GiB", "900 bytes": a size for messages.
std::string sizeText(uint64_t bytes);

}  // namespace update

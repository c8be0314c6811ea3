// Bounds of a self-update, so that an update site (or someone who controls
// it) can neither starve nor flood the tool. Build settings, each of which an
// environment variable of the same name can lower or raise:
//   SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES    the archive's size (256 MiB)
//   SNAPGLYPH_UPDATE_MAX_EXTRACTED_BYTES  the archive's contents once extracted (1 GiB)
//   SNAPGLYPH_UPDATE_DOWNLOAD_SECONDS     the whole download (600 s)
//   SNAPGLYPH_UPDATE_LOW_SPEED_SECONDS    how long it may stay below 1 KiB/s (30 s)
#pragma once

#include <cstdint>
#include <string>

namespace update {

uint64_t maxArchiveBytes();
uint64_t maxExtractedBytes();
// Entries an archive may hold.
inline constexpr uint64_t MAX_ARCHIVE_ENTRIES = 10000;
long downloadTimeLimitSeconds();
long lowSpeedSeconds();
inline constexpr long LOW_SPEED_BYTES_PER_SECOND = 1024;

// "256 MiB", "1.5 GiB", "900 bytes": a size for messages.
std::string sizeText(uint64_t bytes);

}  // namespace update

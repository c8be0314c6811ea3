#include "update/update_limits.h"

#include <cstdio>
#include <cstdlib>

#include "base/number_text.h"

namespace update {

#ifndef SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES
#define SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES (256ull * 1024 * 1024)
#endif
#ifndef SNAPGLYPH_UPDATE_MAX_EXTRACTED_BYTES
#define SNAPGLYPH_UPDATE_MAX_EXTRACTED_BYTES (1024ull * 1024 * 1024)
#endif

namespace {

uint64_t setting(const char* name, uint64_t fallback) {
  return base::wholeNumberFromText(std::getenv(name)).value_or(fallback);
}

}  // namespace

uint64_t maxArchiveBytes() {
  return setting("SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES", SNAPGLYPH_UPDATE_MAX_ARCHIVE_BYTES);
}

uint64_t maxExtractedBytes() {
  return setting("SNAPGLYPH_UPDATE_MAX_EXTRACTED_BYTES", SNAPGLYPH_UPDATE_MAX_EXTRACTED_BYTES);
}

long downloadTimeLimitSeconds() {
  return static_cast<long>(setting("SNAPGLYPH_UPDATE_DOWNLOAD_SECONDS", 600));
}

long lowSpeedSeconds() {
  return static_cast<long>(setting("SNAPGLYPH_UPDATE_LOW_SPEED_SECONDS", 30));
}

std::string sizeText(uint64_t bytes) {
  char text[64];
  if (bytes >= (1ull << 30) && bytes % (1ull << 30) == 0)
    std::snprintf(text, sizeof text, "%llu GiB", static_cast<unsigned long long>(bytes >> 30));
  else if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0)
    std::snprintf(text, sizeof text, "%llu MiB", static_cast<unsigned long long>(bytes >> 20));
  else
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  return text;
}

}  // namespace update

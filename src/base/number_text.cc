/*
 * Parses numbers in settings strictly: the whole text must fit, or the result is absent. A
 * duration is split into a count and a one-letter unit, and the count goes through the
 * whole-number parser.
 */
#include "base/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace base {

std::optional<uint64_t> wholeNumberFromText(const char* text) {
  if (!text || *text < '0' || *text > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || value == 0) return std::nullopt;
  return value;
}

std::optional<double> positiveNumberFromText(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (*end != '\0' || !std::isfinite(value) || !(value > 0)) return std::nullopt;
  return value;
}

std::optional<uint64_t> durationSecondsFromText(const char* text) {
  if (!text || !*text) return std::nullopt;
  std::string number(text);
  char unit = number.back();
  // For a text that is just a unit, such as "d", this leaves "", which wholeNumberFromText()
  // rejects.
  number.pop_back();
  uint64_t scale = unit == 's'   ? 1
                   : unit == 'm' ? 60
                   : unit == 'h' ? 3600
                   : unit == 'd' ? 86400
                   : unit == 'w' ? 604800
                                 : 0;
  auto count = wholeNumberFromText(number.c_str());
  // At most a hundred years: a larger bound means never.
  if (scale == 0 || !count || *count > 36500ULL * 86400 / scale) return std::nullopt;
  // This cannot overflow, as the bound was checked by division beforehand. "2w" gives 2 * 604800 =
  // 1209600.
  return *count * scale;
}

}  // namespace base

/*
 * Turns environment variables into numbers, with malformed ones reported as absent.
 */
#include "base/environment_setting.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace base {

std::optional<uint64_t> wholeNumberFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  // strtoull would skip leading space and accept a sign, turning "-1" into a huge value, so a
  // digit must come first.
  if (!text || *text < '0' || *text > '9') return std::nullopt;
  char* end = nullptr;
  // Overflow shows in errno, which success leaves untouched, so it is cleared beforehand.
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || value == 0) return std::nullopt;
  return value;
}

std::optional<double> positiveNumberFromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  // strtod also accepts "inf" and "nan".
  if (*end != '\0' || !std::isfinite(value) || !(value > 0)) return std::nullopt;
  return value;
}

size_t countFromEnvironment(const char* name, size_t fallback, size_t most) {
  std::optional<uint64_t> value = wholeNumberFromEnvironment(name);
  return value && *value <= most ? static_cast<size_t>(*value) : fallback;
}

}  // namespace base

/*
 * Treats version strings in two ways. Comparison is lenient: it splits at the dots, reads what
 * number it can from each part and pads the shorter list. Acceptance of an announced version is
 * strict and refuses any character that is not a digit or a well-placed dot, and a refusal can be
 * explained in words.
 */
#include "update/version_number.h"

#include <cctype>
#include <cstdint>
#include <vector>

namespace update {

namespace {

// Splits at every ".", keeping empty components.
std::vector<std::string> components(const std::string& version) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t dot = version.find('.', start);
    parts.push_back(
        version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    // The part after the last dot is already stored here, so "1..2" gives "1", "" and "2", and an
    // empty string gives one empty part.
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

// Leading white space, an optional sign, then the longest digit run (0 when
// none), clamped to the signed 32-bit range.
int32_t componentValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  bool clamped = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (!clamped) value = value * 10 + (text[i] - '0');
    // Accumulation stops once the value passes 2147483648, one above INT32_MAX so that -2147483648
    // stays exact. The largest value reached is 21474836489, far inside 64 bits, however many
    // digits follow.
    if (value > int64_t(INT32_MAX) + 1) clamped = true;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

int versionNumberCompare(const std::optional<std::string>& first,
                         const std::optional<std::string>& second) {
  if (!first || !second) return 0;
  std::vector<std::string> a = components(*first), b = components(*second);
  while (a.size() < b.size()) a.push_back("0");
  while (b.size() < a.size()) b.push_back("0");
  // The first differing part decides: "0.9.10" is newer than "0.9.9" because 10 > 9, and "1"
  // equals "1.0" after padding.
  for (size_t i = 0; i < a.size(); ++i) {
    int32_t x = componentValue(a[i]), y = componentValue(b[i]);
    if (x < y) return -1;
    if (x > y) return 1;
  }
  return 0;
}

namespace {

// Whether text is dotted decimal numbers, whatever their length.
bool isDottedNumbers(const std::string& text) {
  bool digitBefore = false;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digitBefore = true;
    else if (c == '.' && digitBefore)
      digitBefore = false;
    else
      return false;
  }
  return digitBefore;
}

}  // namespace

std::string whyDottedVersionIsRefused(const std::string& text) {
  // Past this line the text is dotted numbers that were still refused, which leaves only length or
  // digit count as the cause. Length is tested first, so 65 digits in a row are reported as too
  // long.
  if (isAnnouncedVersion(text) || !isDottedNumbers(text)) return {};
  if (text.size() > MAX_ANNOUNCED_VERSION_LENGTH)
    return "it is longer than " + std::to_string(MAX_ANNOUNCED_VERSION_LENGTH) + " characters";
  return "one of its numbers has more than " + std::to_string(MAX_VERSION_COMPONENT_DIGITS) +
         " digits";
}

bool isAnnouncedVersion(const std::string& text) {
  if (text.empty() || text.size() > MAX_ANNOUNCED_VERSION_LENGTH) return false;
  size_t digits = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (++digits > MAX_VERSION_COMPONENT_DIGITS) return false;
    } else if (c == '.' && digits > 0) {
      // The count starts again for each component; a dot with no digit before it, as in ".1" or
      // "1..2", is refused below.
      digits = 0;
    } else {
      return false;
    }
  }
  // Zero here means the text ended in a dot, as "1." does.
  return digits > 0;
}

}  // namespace update

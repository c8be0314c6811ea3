// Numbers in settings' texts. A text that is not such a number gives absent,
// so a typo is told and falls back to the default rather than to zero.
#pragma once

#include <cstdint>
#include <optional>

namespace base {

// The value when the text is a whole number above 0 (decimal digits and
// nothing else), else absent (also for a null text).
std::optional<uint64_t> wholeNumberFromText(const char* text);

// The value when the text is a number above 0 ("2.5" too), else absent.
std::optional<double> positiveNumberFromText(const char* text);

// Seconds of a duration above 0 written as a whole number and a unit:
// "90s", "45m", "12h", "30d", "2w"; else absent (also for a plain number,
// whose unit a reader would have to guess).
std::optional<uint64_t> durationSecondsFromText(const char* text);

}  // namespace base

// Numbers set in the environment. A value that is not such a number counts
// as not set, so a typo falls back to the default rather than to zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace base {

// The variable's value when it is a whole number above 0 (decimal digits and
// nothing else), else absent.
std::optional<uint64_t> wholeNumberFromEnvironment(const char* name);

// The variable's value when it is a number above 0 ("2.5" too), else absent.
std::optional<double> positiveNumberFromEnvironment(const char* name);

// A count: the variable's value when it is a whole number from 1 to most,
// else fallback.
size_t countFromEnvironment(const char* name, size_t fallback, size_t most);

}  // namespace base

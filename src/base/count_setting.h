// A count set in the environment: the variable's value when it is a whole
// number from 1 to most, else fallback.
#pragma once

#include <cstddef>

namespace base {

size_t countFromEnvironment(const char* name, size_t fallback, size_t most);

}  // namespace base

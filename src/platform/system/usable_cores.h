// The cores this process may run on: fewer than the machine's under taskset
// or in a container.
#pragma once

namespace platform {

unsigned usableCores();

}  // namespace platform

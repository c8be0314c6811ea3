// The file of the running program.
#pragma once

#include <string>

namespace platform {

// The running program's file as the kernel knows it (/proc/self/exe: links
// resolved), or "" when it cannot be read.
std::string executablePath();

}  // namespace platform

// The usage text printed when the tool runs without arguments.
#pragma once

namespace app {

// The format given to Printf: its four "%s" take the program's file name, its
// "%@" the version string.
extern const char* const USAGE_FORMAT;

}  // namespace app

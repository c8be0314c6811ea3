// The program's version and how it was started. The version numbers come
// from the build (the project version in CMakeLists.txt), so they are set in
// one place.
#pragma once

#include <string>

inline constexpr int VERSION_MAJOR = SNAPGLYPH_VERSION_MAJOR;
inline constexpr int VERSION_MINOR = SNAPGLYPH_VERSION_MINOR;
inline constexpr int VERSION_BUILD = SNAPGLYPH_VERSION_PATCH;

// "0.9.9": the three version constants joined by ".".
std::string versionNumberStr();

// How the process was started: argv[0] as given (the first thing main sets).
extern std::string programInvocation;

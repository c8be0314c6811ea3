// Running a program as a filter: bytes in on its standard input, bytes out
// from its standard output, its errors discarded. Bounded in what it may
// print and in time, after which it is killed. Blocks the calling thread:
// for background threads.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FilterLimits {
  size_t maxOutputBytes = 1 << 20;
  double seconds = 5;
};

// Runs the program file with the arguments (argv[0] as given, which need not
// name the file). Its output when it exited with status 0 within the
// limits; absent when it could not start, failed, was killed or printed more.
std::optional<std::string> runFilterProcess(const std::string& file,
                                            const std::vector<std::string>& argv,
                                            const std::string& input, const FilterLimits& limits);

}  // namespace platform

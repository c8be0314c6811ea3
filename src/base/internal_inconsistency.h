// Stops the process for a programming error that no input can cause, naming
// the missing value and the source file where it was found.
#pragma once

#include <string_view>

[[noreturn]] void internalInconsistency(std::string_view sourceFile, std::string_view description);

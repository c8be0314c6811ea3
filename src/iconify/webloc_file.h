// What the tool reads of a web-location (.webloc) file.
#pragma once

#include <optional>
#include <string>

namespace iconify {

// The web address under the key "URL" of the file's property list (XML or
// binary, root a dictionary), unchanged; absent when the file yields none,
// with the reason (for people) in *reason when given.
std::optional<std::string> getURLOfWeblocFile(const std::string& path,
                                              std::string* reason = nullptr);

// Whether the file carries a custom icon: one set by the user or another
// program, or one of ours that was set on this very file (not on a file that
// had its path before, and not before the file was changed); false when that
// cannot be read.
bool fileHasCustomIcon(const std::string& path);

}  // namespace iconify

// What the tool reads of a web-location (.webloc) file.
#pragma once

#include <optional>
#include <string>

// The web address under the key "URL" of the file's property list (XML or
// binary, root a dictionary), unchanged; absent when the file yields none.
std::optional<std::string> getURLOfWeblocFile(const std::string& path);

// Whether the file already carries a custom icon; false when that cannot be read.
bool fileHasCustomIcon(const std::string& path);

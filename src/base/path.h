// Path text operations with the platform's rules; every part of the tool that
// standardises, splits or joins a path uses these.
#pragma once

#include <string>
#include <vector>

namespace base {

// The user's home folder: $HOME, else the password database, else "/".
std::string homeFolder();

// A folder of the XDG base directories: the variable's value when it is an
// absolute path, else fallbackUnderHome inside the home folder
// (xdgFolder("XDG_DATA_HOME", ".local/share")).
std::string xdgFolder(const char* variable, const char* fallbackUnderHome);

// The system's folders of the XDG base directories, in order: the
// colon-separated list in the variable, else fallback
// (xdgSystemFolders("XDG_DATA_DIRS", "/usr/local/share:/usr/share")).
std::vector<std::string> xdgSystemFolders(const char* variable, const char* fallback);

// Standardises a path: a leading "~" or "~user" is expanded; repeated
// separators, "." components and a trailing separator are removed; ".." is
// resolved in absolute paths (never above "/") and kept in relative ones.
// Nothing else changes; the file system is not consulted.
std::string standardizePath(const std::string& path);

bool isAbsolutePath(const std::string& path);

// The text after the last "." of the last component ("" when there is none,
// or when the only dot opens the name, as in ".webloc").
std::string pathExtension(const std::string& path);

// The last component ("b" of "/a/b/").
std::string lastPathComponent(const std::string& path);

// The path without its last component: "/a/b" -> "/a", "/a" -> "/", "a" -> "".
std::string deletingLastPathComponent(const std::string& path);

// Folder and name joined with exactly one separator.
std::string appendingPathComponent(const std::string& folder, const std::string& name);

}  // namespace base

/*
 * Handles paths as plain text and looks up the home and XDG folders. The per-user XDG lookup falls
 * back to a place under the home folder. Standardising expands a tilde first, then splits the path
 * at its slashes and rebuilds it from the components that remain. The functions that take a path
 * apart ignore trailing slashes but keep a lone "/".
 */
#include "base/path.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <vector>

namespace base {

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // A later getpw call may overwrite the entry, so its folder is copied into the returned string.
  if (passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::string xdgFolder(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  // A relative value counts as not set.
  if (value && *value == '/') return value;
  return appendingPathComponent(homeFolder(), fallbackUnderHome);
}

std::vector<std::string> xdgSystemFolders(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  std::string list = value && *value ? value : fallback;
  std::vector<std::string> folders;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    // Empty and relative entries are dropped: "/a::b:/c" gives "/a" and "/c".
    if (end > start && list[start] == '/') folders.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return folders;
}

static std::string expandTilde(const std::string& path) {
  if (path.empty() || path[0] != '~') return path;
  size_t slash = path.find('/');
  // In "~user/x" the slash is at 5, so the name is the 4 characters after the tilde.
  std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string rest = slash == std::string::npos ? "" : path.substr(slash);
  if (user.empty()) return homeFolder() + rest;
  passwd* entry = getpwnam(user.c_str());
  if (!entry || !entry->pw_dir) return path;  // unknown user: left as written
  return entry->pw_dir + rest;
}

std::string standardizePath(const std::string& input) {
  std::string path = expandTilde(input);
  if (path.empty()) return path;
  bool absolute = path[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(i, end - i);
    i = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." && absolute) {
      // At the root there is nothing to remove, so "/../a" gives "/a". A relative "a/../b" never
      // comes here and keeps its "..".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  if (out.empty()) return ".";  // a relative path made only of "." components
  return out;
}

bool isAbsolutePath(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

std::string lastPathComponent(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  std::string trimmed = path.substr(0, end);
  // Trimming stops at one character, so "//" arrives here as "/" too. Without this case the text
  // after the slash, "", would be returned.
  if (trimmed == "/") return "/";
  size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string pathExtension(const std::string& path) {
  std::string name = lastPathComponent(path);
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  // "a.tar.gz" gives "gz", and a name ending in a dot gives "".
  return name.substr(dot + 1);
}

std::string deletingLastPathComponent(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  std::string trimmed = path.substr(0, end);
  size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return "";
  // The slash found is the root itself; cutting before it would give "", which stands for a path
  // without a folder.
  if (slash == 0) return "/";
  return trimmed.substr(0, slash);
}

std::string appendingPathComponent(const std::string& folder, const std::string& name) {
  // Adding a separator to an empty folder would turn a relative name into an absolute path.
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace base

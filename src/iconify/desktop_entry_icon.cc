#include "iconify/desktop_entry_icon.h"

#include <optional>
#include <vector>

namespace iconify {

namespace {

// The generic icons of a new link: what Dolphin, Nemo, Nautilus and Thunar
// write into the desktop entries they make, and the themes' web icons.
constexpr const char* GENERIC_ICONS[] = {
    "text-html",   "gnome-fs-bookmark",    "user-bookmarks",        "emblem-web",
    "web-browser", "internet-web-browser", "applications-internet", "application-x-desktop"};

struct Line {
  std::string_view text;  // without its end
  std::string_view end;   // "\n", "\r\n" or "" for a last line without one
};

std::vector<Line> splitLines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back({text, {}});
      break;
    }
    bool crlf = end > 0 && text[end - 1] == '\r';
    lines.push_back(
        {text.substr(0, crlf ? end - 1 : end), text.substr(crlf ? end - 1 : end, crlf ? 2 : 1)});
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The raw value of the line when its key is exactly key (blanks around
// the = allowed), else none.
std::optional<std::string_view> valueOf(std::string_view line, std::string_view key) {
  if (line.substr(0, key.size()) != key) return std::nullopt;
  std::string_view rest = line.substr(key.size());
  size_t equals = rest.find('=');
  if (equals == std::string_view::npos || !trimmed(rest.substr(0, equals)).empty())
    return std::nullopt;
  return trimmed(rest.substr(equals + 1));
}

// Whether an icon path names a page icon: one in ourIcons, or one in the
// icons folder of another home (a folder of links synced or copied from
// there), which is a page icon too and is replaced like ours.
bool namesPageIcon(std::string_view path, std::string_view ourIcons) {
  if (path.size() > ourIcons.size() && path.substr(0, ourIcons.size()) == ourIcons &&
      path[ourIcons.size()] == '/')
    return true;
  constexpr std::string_view ANY_ICONS = "/snapGlyph/icons";
  size_t slash = path.rfind('/');
  return !path.empty() && path.front() == '/' && slash != std::string_view::npos &&
         slash + 1 < path.size() && path.substr(0, slash).ends_with(ANY_ICONS);
}

bool isOurs(std::string_view rawValue, const std::string& ourIcons) {
  return namesPageIcon(rawValue, escapedDesktopEntryValue(ourIcons));
}

}  // namespace

std::string escapedDesktopEntryValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == ' ' && i == 0)
      out += "\\s";
    else
      out += c;
  }
  return out;
}

std::string desktopEntryWithIcon(std::string_view text, const std::string& iconPath,
                                 const std::string& ourIcons) {
  std::vector<Line> lines = splitLines(text);
  // The lines of the [Desktop Entry] group, and the ones of it that matter.
  size_t first = lines.size(), last = lines.size();  // last: its last line with a key
  size_t icon = lines.size(), previous = lines.size();
  bool inEntry = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = trimmed(lines[i].text);
    if (!line.empty() && line.front() == '[') {
      inEntry = line == "[Desktop Entry]" && first == lines.size();
      if (inEntry) first = last = i;
      continue;
    }
    if (!inEntry) continue;
    if (!line.empty() && line.front() != '#') last = i;
    if (icon == lines.size() && valueOf(lines[i].text, "Icon")) icon = i;
    if (previous == lines.size() && valueOf(lines[i].text, PREVIOUS_ICON_KEY)) previous = i;
  }
  std::string_view end = "\n";
  for (const Line& line : lines)
    if (!line.end.empty()) {
      end = line.end;
      break;
    }
  std::string iconLine = "Icon=" + escapedDesktopEntryValue(iconPath);
  std::string out;
  auto append = [&](std::string_view lineText, std::string_view lineEnd) {
    out.append(lineText);
    out.append(lineEnd);
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (i == icon) {
      std::string_view before = *valueOf(line.text, "Icon");
      // A value of the user's is kept, the first time beside our line and
      // afterwards in place of what was kept before. A last line without an
      // end stays without one.
      bool keepBeside = !isOurs(before, ourIcons) && previous == lines.size();
      append(iconLine, keepBeside && line.end.empty() ? end : line.end);
      if (keepBeside) append(std::string(PREVIOUS_ICON_KEY) + "=" + std::string(before), line.end);
      continue;
    }
    if (i == previous && icon < lines.size()) {
      std::string_view before = *valueOf(lines[icon].text, "Icon");
      if (!isOurs(before, ourIcons)) {
        append(std::string(PREVIOUS_ICON_KEY) + "=" + std::string(before), line.end);
        continue;
      }
    }
    append(line.text, line.end);
    if (i == last && icon == lines.size()) {
      if (line.end.empty()) out.append(end);
      append(iconLine, line.end.empty() ? std::string_view() : end);
    }
  }
  return out;
}

int desktopEntryGroupCount(std::string_view text) {
  int groups = 0;
  for (const Line& line : splitLines(text))
    if (trimmed(line.text) == "[Desktop Entry]") ++groups;
  return groups;
}

bool isChosenDesktopIcon(const std::string& icon, const std::string& ourIcons) {
  if (icon.empty() || namesPageIcon(icon, ourIcons)) return false;
  for (const char* generic : GENERIC_ICONS)
    if (icon == generic) return false;
  return true;
}

}  // namespace iconify

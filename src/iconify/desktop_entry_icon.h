// The Icon= key of a desktop-entry link: Dolphin and PCManFM show a
// .desktop link by it, and ignore any other icon, so the page icon is named
// there too (by the absolute path of its PNG file). Every other byte of the
// entry stays as it was: comments, translations, other groups, the order
// and the line ends. The value the key had before is kept on the line
// after it, as X-snapGlyph-Previous-Icon=, so the icon can be taken off
// again: delete the Icon= line that names the page icon, and rename the
// kept key back to Icon= (doc/reference.md, "Link files").
#pragma once

#include <string>
#include <string_view>

namespace iconify {

inline constexpr const char* PREVIOUS_ICON_KEY = "X-snapGlyph-Previous-Icon";

// The entry's text with Icon= of its [Desktop Entry] group naming
// iconPath. ourIcons is the folder of the page icons: an Icon= there, or in
// the snapGlyph/icons folder of another home, is a page icon and is replaced
// without being kept.
std::string desktopEntryWithIcon(std::string_view text, const std::string& iconPath,
                                 const std::string& ourIcons);

// Whether an Icon= value is one the user (or a program) chose: neither a
// page icon (ours or another home's) nor one of the generic icons file managers write into
// the links they make (text-html and the like).
bool isChosenDesktopIcon(const std::string& icon, const std::string& ourIcons);

// How many [Desktop Entry] groups the entry has (GLib reads the keys of a
// later one over the earlier).
int desktopEntryGroupCount(std::string_view text);

// A value as a desktop entry writes it: backslash, line feed, tab, carriage
// return and a leading blank escaped.
std::string escapedDesktopEntryValue(const std::string& value);

}  // namespace iconify

// Desktop entries (.desktop files, freedesktop Desktop Entry Specification)
// as link files: Dolphin's "Link to Location", Nemo's dragged links and
// Thunar's links write an entry of Type=Link with the address under URL=,
// usually with Icon=text-html. Read with GLib's key-file parser, which
// knows the format: comments, localized keys (Name[de]=), escapes, groups.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct DesktopLink {
  std::string url;
  std::string icon;  // the Icon= value, unescaped; "" when there is none
};

// The link of the entry at path: its [Desktop Entry] group has Type=Link
// and a URL= that is not empty. Absent with the reason otherwise (a
// launcher, a folder entry, a file that is not a desktop entry or not UTF-8).
std::optional<DesktopLink> readDesktopLink(const std::string& path, std::string* reason = nullptr);
// The same for an entry's text.
std::optional<DesktopLink> desktopLinkOfText(const std::string& entry,
                                             std::string* reason = nullptr);

// A desktop entry rewritten from before to after keeps the trust a file
// manager gave it: Thunar trusts a launcher by the SHA-256 of its text
// (metadata::xfce-exe-checksum), which a rewrite would break; a checksum of
// before becomes one of after. Nothing is done for an entry not so trusted.
void renewDesktopEntryTrust(const std::string& path, const std::string& before,
                            const std::string& after);

}  // namespace platform

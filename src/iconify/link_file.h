// The link files the tool gives page icons: web-location files (.webloc,
// XML or binary property lists), desktop-entry links (.desktop with
// Type=Link and URL=, as Linux file managers make them) and Internet
// Shortcuts (.url in any case, as Windows makes them). A folder run takes
// the files of these kinds that hold an address and passes over the rest
// (launchers, folder entries, files that do not parse) without a word.
#pragma once

#include <optional>
#include <string>

#include "base/error_value.h"
#include "platform/image/image.h"

namespace iconify {

enum class LinkKind { Webloc, DesktopLink, InternetShortcut };

// The kind a file's name says (.webloc, .desktop, .url in any case).
std::optional<LinkKind> linkKindOfName(const std::string& path);

// The web address the link file holds, unchanged; absent with the reason
// (for people) when it holds none.
std::optional<std::string> getURLOfLinkFile(const std::string& path, std::string* reason = nullptr);

// Whether a folder run takes the file: a link file by its name that holds an
// address.
bool isLinkFileWithURL(const std::string& path);

// Whether the link file counts as having an icon of its own, so that a run
// without -f passes over it: a custom icon as for a .webloc, or, for a
// desktop-entry link, an Icon= the user chose (isChosenDesktopIcon).
bool linkFileHasCustomIcon(const std::string& path);

// Stores the icon for the link file (platform::setCustomIcon); a
// desktop-entry link also gets its Icon= pointed at the stored icon first
// (desktop_entry_icon.h), so the icon is bound to the file as rewritten.
// When the entry cannot be rewritten (a read-only file or folder), nothing
// is stored and nothing changed.
bool setLinkFileIcon(const platform::Image& icon, const std::string& path, base::ErrorValue* error,
                     std::string* thumbnailProblem);

}  // namespace iconify

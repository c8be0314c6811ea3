// The link files the tool gives page icons: web-location files (.webloc,
// XML or binary property lists), desktop-entry links (.desktop with
// Type=Link and URL=, as Linux file managers make them) and Internet
// Shortcuts (.url in any case, as Windows makes them). A folder run takes
// the files of these kinds that hold an address and passes over the rest
// (launchers, folder entries, files that do not parse) without a word.
//
// A run reads a link file once, into a LinkFile, and works from that value;
// what differs between the kinds is one table in link_file.cc.
#pragma once

#include <optional>
#include <string>

#include "base/error_value.h"
#include "platform/image/image.h"
#include "platform/system/file_system.h"

namespace iconify {

enum class LinkKind { Webloc, DesktopLink, InternetShortcut };

// A link file as it was read.
struct LinkFile {
  std::string path;
  LinkKind kind = LinkKind::Webloc;
  // The web address it holds, unchanged; absent when it holds none, with
  // the reason (for people).
  std::optional<std::string> url;
  std::string reason;
  // A desktop-entry link's Icon= value ("" for the other kinds).
  std::string icon;
  // The file's version just before it was read: a later change is one the
  // value does not know of.
  std::optional<platform::FileVersion> version;
};

// The kind a file's name says (.webloc, .desktop, .url in any case).
std::optional<LinkKind> linkKindOfName(const std::string& path);

// Reads the file named path; absent when its name is of no link kind. A
// file that cannot be read or holds no address gives a value without url.
std::optional<LinkFile> readLinkFile(const std::string& path);

// Whether a folder run takes the file: every .webloc (one that does not
// parse is reported, as it always was), the other kinds when they hold an
// address.
bool isTakenByFolderRun(const LinkFile& link);

// Whether the link file counts as having an icon of its own, so that a run
// without -f passes over it: a custom icon as for a .webloc, or, for a
// desktop-entry link, an Icon= the user chose (isChosenDesktopIcon).
bool linkFileHasCustomIcon(const LinkFile& link);

// Stores the icon for the link file at path (platform::setCustomIcon); a
// desktop-entry link also gets its Icon= pointed at the stored icon first
// (desktop_entry_icon.h), so the icon is bound to the file as rewritten.
// When the entry cannot be rewritten (a read-only file or folder), nothing
// is stored and nothing changed.
bool setLinkFileIcon(const platform::Image& icon, const std::string& path, base::ErrorValue* error,
                     std::string* thumbnailProblem);

}  // namespace iconify

// Custom file icons on Linux desktops. An icon is kept as a PNG file under
// $XDG_DATA_HOME/snapGlyph/icons/ and attached to the file through the GIO
// metadata attribute "metadata::custom-icon" (served by gvfsd-metadata over
// the session bus), which Nautilus, Nemo and Caja show. File managers that read
// only the freedesktop thumbnail cache (PCManFM, Thunar) get "normal" (128 px),
// "large" (256 px) and "x-large" (512 px) thumbnail entries as well.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "base/error_value.h"
#include "platform/image/image.h"

namespace platform {

// Whether the file carries a custom icon (the attribute is set); false when
// the file or its metadata cannot be read.
bool fileHasCustomIconAttribute(const std::string& path);

// Writes the icon's file where customIconFileForPath names it (through a
// staged file and a rename), without setting any attribute: for a desktop
// entry, whose Icon= may name the file only once it is there. False, with
// the reason in error, when it cannot.
bool storeIconFile(const Image& icon, const std::string& path, base::ErrorValue* error);

// Makes the image the custom icon of the file at path. On failure returns
// false and, when error is given, the reason (for example GIO refusing the
// attribute when no session bus runs); nothing stays behind then. The icon
// is set even when a thumbnail entry cannot be written (a full or read-only
// cache): *thumbnailProblem, when given, then says which and why.
bool setCustomIcon(const Image& icon, const std::string& path, base::ErrorValue* error,
                   std::string* thumbnailProblem = nullptr);

// Keeps that the icon the file has now is not its page's for good (it marks
// a dead link, or a server error to be checked again), so runs without -f
// try the page again; an icon set later (which is named anew) is not
// taken for it. False when the metadata cannot be written.
bool markIconForAnotherCheck(const std::string& path);
// Whether the file's icon is so marked.
bool iconAwaitsAnotherCheck(const std::string& path);

// When the icon the file has was set, for an icon this tool set (the time its
// stored file was written); absent for an icon of someone else's, or none.
std::optional<struct timespec> iconSetAt(const std::string& path);

// A text attribute of the file's metadata ("metadata::" + name): set (false
// when it cannot be), and read (absent when unset or unreadable).
bool setFileMetadataText(const std::string& path, const std::string& name,
                         const std::string& value);
std::optional<std::string> fileMetadataText(const std::string& path, const std::string& name);

// Whether a failure of setCustomIcon may pass when tried again from the main
// loop a moment later: the metadata daemon was restarted, and GIO learns of
// the new one only from the bus's notice, which the main loop delivers.
bool iconStoreErrorIsTransient(const base::ErrorValue& error);

// Whether setCustomIcon failed because icons cannot be stored at all in this
// process (no session bus, no metadata service); the description says which.
bool iconStoreIsUnavailable(const base::ErrorValue& error);

// "device:inode:seconds.nanoseconds" of the file at path as it is now; ""
// when it cannot be read. An icon is set for one such identity, so a file made
// anew under the same name does not inherit it.
std::string fileIdentity(const std::string& path);

// The Thumb::MTime of a thumbnail-cache entry for a file of that modification
// time: seconds and microseconds ("1798161428.087433"), as tumbler writes it.
// Tumbler 4.18 takes an entry with whole seconds for outdated and makes it
// anew on every request; Thunar asks for its first files several times at
// once, and those parallel remakes lose the entry (measured: the first file
// of a folder shown generic in most first starts). Readers that compare whole
// seconds (libfm, gnome-desktop) read the number up to its point.
std::string thumbnailModificationTime(const struct timespec& modified);

// The tEXt chunk of the stored icon's PNG that holds the identity of the file
// it was made for.
inline constexpr const char* ICON_FILE_CHUNK = "snapGlyph::File";

// The folder of the stored icons ($XDG_DATA_HOME/snapGlyph/icons).
std::string iconsFolder();

// The PNG file that holds the custom icon of the file at path, where
// setCustomIcon keeps it.
std::string customIconFileForPath(const std::string& path);

}  // namespace platform

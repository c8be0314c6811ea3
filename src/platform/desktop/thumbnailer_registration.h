// The .webloc file type (application/x-webloc) and snapGlyph's thumbnailer,
// registered for the user when no system-wide copy exists (a run from the
// build folder rather than from the package): file managers that show
// thumbnails only (Thunar through tumbler) then ask the thumbnailer for the
// stored icon instead of dropping it.
#pragma once

#include <string>

namespace platform {

// The texts of packaging/mime/snapglyph.xml and
// packaging/thumbnailers/snapglyph.thumbnailer, built in.
extern const char* const WEBLOC_MIME_TYPE_XML;
extern const char* const WEBLOC_THUMBNAILER_ENTRY;

// Writes the two files into the user's data folder (the thumbnailer entry
// naming thumbnailerProgram by its full path, links resolved) and brings
// the user's mime database up to date, unless a system-wide thumbnailer
// entry exists, the program does not, or they are there already. Every file
// manager of the user's runs that program from then on, so unless asked
// explicitly it is not registered when its path is not the user's own: a
// folder on the way that every user may write to (such as /tmp), or one
// owned by another user, would let someone else put a program there once
// the build is gone. Returns what it did or why not, for verbose output
// ("" when there was nothing to do).
std::string registerThumbnailerForUser(const std::string& thumbnailerProgram, bool explicitly);

// Removes what registerThumbnailerForUser wrote; returns what it removed.
std::string unregisterThumbnailerForUser();

// The command that registers the thumbnailer explicitly.
inline constexpr const char* REGISTER_THUMBNAILER_OPTION = "--register-for-user";
inline constexpr const char* UNREGISTER_THUMBNAILER_OPTION = "--unregister-for-user";

}  // namespace platform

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
// naming thumbnailerProgram by its full path) and brings the user's mime
// database up to date, unless a system-wide thumbnailer entry exists, the
// program does not, or they are there already. Returns what it did, for
// verbose output ("" when nothing).
std::string registerThumbnailerForUser(const std::string& thumbnailerProgram);

}  // namespace platform

// The release notes as terminal text: the HTML imported as rich text, list
// bullets "•\t" turned into "• ", wrapped to 80 columns and converted into
// text with SGR escape sequences. Text from the update site never acts on
// the terminal: control characters (C0 but tab and line feed, DEL, C1) and
// bidirectional overrides are removed before the escapes are added.
#pragma once

#include <string>

#include "text/sgr_converter.h"

namespace update {

// Most of a release-notes page that is read; longer pages are cut.
inline constexpr size_t MAX_RELEASE_NOTES_BYTES = 4 * 1024 * 1024;

std::string releaseNotesTerminalText(const std::string& html, const text::SgrConverter& converter);

}  // namespace update

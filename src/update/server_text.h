// Text that comes from the update site (a version, a status text, an error
// message, the release notes) is printed only without the characters that
// make a terminal act: C0 controls other than tab and line feed, DEL, the C1
// controls (U+0080 to U+009F, among them the one-character CSI) and the
// bidirectional embeddings, overrides and isolates, which can make text read
// differently from what it is.
#pragma once

#include <string>

#include "platform/rich_text/attributed_string.h"

namespace update {

// Whether a UTF-16 code unit is such a character.
bool isTerminalControl(char16_t c);

// UTF-8 text with those characters removed (bytes that are not UTF-8 become
// U+FFFD).
std::string printableServerText(const std::string& text);

// The same for rich text; the other characters keep their attributes.
void removeTerminalControls(platform::AttributedString* text);

}  // namespace update

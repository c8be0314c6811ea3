// Text from outside (file names, URLs, page titles, agent files, browser and
// server messages) as the console shows it: the characters that make a
// terminal act or make text read otherwise than it is are written as escapes,
// so nothing printed can move the cursor, change colours, rewrite a line or
// reverse its reading order. Ordinary text is unchanged, byte for byte.
//   C0 controls, DEL           \x1b, \x0a, \x7f
//   C1 controls (U+0080-U+009F), bidirectional embeddings, overrides and
//   isolates (U+202A-U+202E, U+2066-U+2069)      \u009b, \u202e
//   bytes that are not UTF-8   \xff
#pragma once

#include <string>
#include <string_view>

namespace base {

// Whether the code point is such a character (tab and line feed included).
bool isTerminalControl(char32_t c);

// Whether the text is UTF-8 throughout (no stray, overlong, surrogate or
// cut-off sequence).
bool isValidUtf8(std::string_view text);

// Text with &, <, > and " written as entities, for XML and the markup of
// desktop notifications: a name holding "<b>" shows as that name.
std::string xmlEscaped(std::string_view text);

// The text with every such character (and every byte that is not UTF-8)
// escaped. keepLines keeps line feeds and tabs as they are, for a block of
// several lines (a program's output).
std::string printableText(std::string_view text, bool keepLines = false);

}  // namespace base

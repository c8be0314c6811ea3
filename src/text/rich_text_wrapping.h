// Editing rich text for the terminal: literal replacement and word wrapping.
#pragma once

#include <optional>
#include <string>

#include "platform/rich_text/attributed_string.h"

namespace text {

// Replaces every occurrence of search in text by replacement, left to right,
// never searching inserted text again. Does nothing when any argument is absent
// (a null pointer or an absent search) or the search text is empty.
void replaceInMutableAttrStr(platform::AttributedString* text,
                             const std::optional<std::u16string>& search,
                             const platform::AttributedString* replacement);

// Inserts line breaks so that no line holds more than width characters where
// a break point exists: tabs become four spaces, a line is broken at the first
// space of its last run of spaces (else right before the character that
// overflows), and continuation lines are indented as wide as the paragraph's
// prefix of leading spaces and bullets. Inserted text carries no attributes.
void wordWrapMutableAttrStr(platform::AttributedString* text, unsigned width);

}  // namespace text

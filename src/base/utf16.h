// Conversion between UTF-8 (the console's encoding) and UTF-16 (the unit in
// which rich text counts lengths and indices).
#pragma once

#include <string>

namespace base {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string toUtf16(const std::string& utf8);
// Unpaired surrogates become U+FFFD.
std::string toUtf8(const std::u16string& utf16);

}  // namespace base

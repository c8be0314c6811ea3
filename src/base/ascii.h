// ASCII case for names the tool matches in any case (file extensions,
// header and key names, host names): letters outside ASCII stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace base {

inline char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string asciiLowercase(std::string text) {
  for (char& c : text) c = asciiLower(c);
  return text;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

}  // namespace base

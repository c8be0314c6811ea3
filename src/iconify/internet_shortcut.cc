#include "iconify/internet_shortcut.h"

#include <algorithm>
#include <cctype>

#include "base/printable_text.h"
#include "base/reason.h"

namespace iconify {

namespace {

std::string_view trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> urlOfInternetShortcut(std::string_view text, std::string* reason) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool inShortcut = false, sawGroup = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      inShortcut = equalsIgnoringCase(trimmed(line.substr(1, line.size() - 2)), "InternetShortcut");
      sawGroup = sawGroup || inShortcut;
      continue;
    }
    size_t equals = line.find('=');
    if (!inShortcut || equals == std::string_view::npos ||
        !equalsIgnoringCase(trimmed(line.substr(0, equals)), "URL"))
      continue;
    std::string_view url = trimmed(line.substr(equals + 1));
    if (url.empty()) {
      base::setReason(reason, "its URL= is empty");
      return std::nullopt;
    }
    if (!base::isValidUtf8(url)) {
      base::setReason(reason, "its URL= is not UTF-8 text");
      return std::nullopt;
    }
    return std::string(url);
  }
  base::setReason(reason, sawGroup ? "its [InternetShortcut] group has no URL="
                                   : "it has no [InternetShortcut] group");
  return std::nullopt;
}

}  // namespace iconify

/*
 * Finds a shortcut's address in one pass over its lines. urlOfInternetShortcut first brings UTF-16
 * to UTF-8, then follows the current group and keeps the first URL value of each of the two groups
 * it knows. After the pass, a value from the W group that fromUtf7 can decode wins; otherwise the
 * plain value must be present, not empty and valid UTF-8, or the reason is set. Until the result
 * is copied out, the kept values are views into the input or its converted copy.
 */
#include "iconify/internet_shortcut.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "base/ascii.h"
#include "base/printable_text.h"
#include "base/reason.h"
#include "base/utf16.h"

namespace iconify {

namespace {

std::string_view trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// The text of a UTF-16 file (what PowerShell's Out-File writes) in UTF-8,
// by its byte order mark; absent for text without one.
std::optional<std::string> fromUtf16(std::string_view text) {
  bool little = text.substr(0, 2) == "\xFF\xFE", big = text.substr(0, 2) == "\xFE\xFF";
  if (!little && !big) return std::nullopt;
  std::u16string units;
  // Starts after the byte order mark; an odd byte at the end is dropped.
  for (size_t i = 2; i + 1 < text.size(); i += 2) {
    auto first = static_cast<unsigned char>(text[i]),
         second = static_cast<unsigned char>(text[i + 1]);
    units.push_back(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
  }
  return base::toUtf8(units);
}

// UTF-7 (RFC 2152), as Windows writes the exact address into
// [InternetShortcut.W]: "+" starts base64 of UTF-16 units, ended by "-" or
// any other character; "+-" is "+". Absent when it is not such text.
std::optional<std::string> fromUtf7(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::u16string units;
  for (size_t i = 0; i < text.size();) {
    char c = text[i++];
    // Also reached by a high byte that ended a base64 run, since the run leaves its terminator
    // unread.
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    if (c != '+') {
      units.push_back(static_cast<char16_t>(c));
      continue;
    }
    if (i < text.size() && text[i] == '-') {
      units.push_back(u'+');
      ++i;
      continue;
    }
    // Collects six bits per character and emits a unit once 16 are there. "+AOk-" brings 0, 14 and
    // 36, which make 932 in 18 bits; shifted right by 2 that is 0xE9. The bits left over at the
    // end of a run are padding and are dropped.
    uint32_t bits = 0;
    int count = 0;
    while (i < text.size() && value(text[i]) >= 0) {
      bits = (bits << 6) | static_cast<uint32_t>(value(text[i++]));
      count += 6;
      if (count >= 16) {
        count -= 16;
        units.push_back(static_cast<char16_t>((bits >> count) & 0xFFFF));
      }
    }
    // Only "-" is swallowed; any other terminator is text and is read by the next round.
    if (i < text.size() && text[i] == '-') ++i;
  }
  std::string out = base::toUtf8(units);
  if (out.find("\xEF\xBF\xBD") != std::string::npos) return std::nullopt;  // an unpaired surrogate
  return out;
}

}  // namespace

std::optional<std::string> urlOfInternetShortcut(std::string_view original, std::string* reason) {
  std::optional<std::string> wide = fromUtf16(original);
  // The view points into wide when there was a conversion, so wide has to live as long as text,
  // url and exact are used.
  std::string_view text = wide ? std::string_view(*wide) : original;
  // With the mark left in place, a group header on the first line would not begin with "[" and its
  // group would be missed.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  enum class Group { Other, Shortcut, ShortcutW } group = Group::Other;
  bool sawGroup = false;
  std::optional<std::string_view> url, exact;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Skipping empty lines here is also what allows front() and back() below.
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      // The brackets are two different characters, so the line has at least two and the length
      // cannot wrap below zero.
      std::string_view name = trimmed(line.substr(1, line.size() - 2));
      group = base::equalsIgnoringAsciiCase(name, "InternetShortcut")     ? Group::Shortcut
              : base::equalsIgnoringAsciiCase(name, "InternetShortcut.W") ? Group::ShortcutW
                                                                          : Group::Other;
      // Only the plain group counts, as this just picks the reason given when no URL= was found
      // there.
      sawGroup = sawGroup || group == Group::Shortcut;
      continue;
    }
    size_t equals = line.find('=');
    if (group == Group::Other || equals == std::string_view::npos ||
        !base::equalsIgnoringAsciiCase(trimmed(line.substr(0, equals)), "URL"))
      continue;
    std::optional<std::string_view>& slot = group == Group::Shortcut ? url : exact;
    // The first URL= of a group wins, even an empty one, because the test is for presence and not
    // for content.
    if (!slot) slot = trimmed(line.substr(equals + 1));
  }
  // The exact address, where Windows kept one: the plain URL= has "?" for
  // each character it could not write.
  if (exact && !exact->empty())
    if (auto decoded = fromUtf7(*exact); decoded && !decoded->empty()) return decoded;
  // Reached when the exact address is absent, empty or not decodable, so a bad one falls back to
  // the plain value.
  if (!url) {
    base::setReason(reason, sawGroup ? "its [InternetShortcut] group has no URL="
                                     : "it has no [InternetShortcut] group");
    return std::nullopt;
  }
  if (url->empty()) {
    base::setReason(reason, "its URL= is empty");
    return std::nullopt;
  }
  // Refuses raw bytes of another encoding; the exact address needs no such test because toUtf8
  // produced it.
  if (!base::isValidUtf8(*url)) {
    base::setReason(reason, "its URL= is not UTF-8 text");
    return std::nullopt;
  }
  return std::string(*url);
}

}  // namespace iconify

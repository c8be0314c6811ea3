#include "platform/web/chromium/request_bodies.h"

#include <cstring>
#include <string_view>

namespace platform::chromium {

namespace {

// The position just past the JSON string whose opening quote is at `at`, or
// npos when it does not end.
size_t endOfString(std::string_view text, size_t at) {
  for (size_t i = at + 1; i < text.size();) {
    const void* found = std::memchr(text.data() + i, '"', text.size() - i);
    if (!found) return std::string_view::npos;
    size_t quote = static_cast<const char*>(found) - text.data();
    size_t backslashes = 0;
    while (quote - backslashes > at + 1 && text[quote - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return quote + 1;
    i = quote + 1;
  }
  return std::string_view::npos;
}

// The position just past the JSON value that starts at `at`, or npos.
size_t endOfValue(std::string_view text, size_t at) {
  if (at >= text.size()) return std::string_view::npos;
  if (text[at] == '"') return endOfString(text, at);
  if (text[at] != '[' && text[at] != '{') return text.find_first_of(",}]", at);
  int depth = 0;
  for (size_t i = at; i < text.size();) {
    char c = text[i];
    if (c == '"') {
      i = endOfString(text, i);
      if (i == std::string_view::npos) return i;
      continue;
    }
    if (c == '[' || c == '{') ++depth;
    if ((c == ']' || c == '}') && --depth == 0) return i + 1;
    ++i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string withoutRequestBodies(std::string message) {
  if (message.size() < REQUEST_BODY_SCAN_BYTES) return message;
  std::string_view text = message;
  std::string out;
  size_t copied = 0;
  for (size_t at = text.find("\"postData"); at != std::string_view::npos;
       at = text.find("\"postData", at + 1)) {
    // A member name, whole: "postData" or "postDataEntries", then a colon;
    // not text inside a string, where its quote would be escaped.
    size_t backslashes = 0;
    while (at > backslashes && text[at - backslashes - 1] == '\\') ++backslashes;
    if (backslashes % 2 == 1) continue;
    size_t nameEnd = at + 9;
    if (text.compare(nameEnd, 8, "Entries\"") == 0)
      nameEnd += 8;
    else if (nameEnd < text.size() && text[nameEnd] == '"')
      nameEnd += 1;
    else
      continue;
    size_t colon = text.find_first_not_of(" \t\r\n", nameEnd);
    if (colon == std::string_view::npos || text[colon] != ':') continue;
    size_t value = text.find_first_not_of(" \t\r\n", colon + 1);
    size_t end = endOfValue(text, value);
    if (end == std::string_view::npos) break;
    out.append(text.substr(copied, value - copied));
    out += "null";
    copied = end;
    at = end - 1;
  }
  if (copied == 0) return message;
  out.append(text.substr(copied));
  return out;
}

}  // namespace platform::chromium

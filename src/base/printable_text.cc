/*
 * Walks text one UTF-8 sequence at a time. decodeUtf8 is the step that isValidUtf8 and
 * printableText share: a length of 0 ends the first with false, while the second escapes that byte
 * and goes on. isTerminalControl then decides which decoded characters are escaped. xmlEscaped
 * needs no decoding and stands apart.
 */
#include "base/printable_text.h"

#include <cstdio>

namespace base {

namespace {

// The length of the UTF-8 sequence at text[i] and its code point, or 0 when
// it is not one (a stray, overlong, surrogate or cut-off sequence).
size_t decodeUtf8(std::string_view text, size_t i, char32_t* code) {
  unsigned char lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || i + length > text.size()) return 0;
  // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3 A9
  // gives 3, then 3 << 6 | 0x29 = U+00E9.
  char32_t value = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // The smallest code point that needs each length; C0 80 decodes to 0, below 0x80, and is refused
  // as overlong.
  static constexpr char32_t LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < LEAST[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

void appendEscape(std::string& out, const char* format, unsigned value) {
  char escape[16];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  char32_t code = 0;
  for (size_t i = 0; i < text.size();) {
    size_t length = decodeUtf8(text, i, &code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool isTerminalControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

std::string printableText(std::string_view text, bool keepLines) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t code = 0;
    size_t length = decodeUtf8(text, i, &code);
    if (length == 0) {
      // Only this byte is consumed, so a valid character right after it is still found.
      appendEscape(out, "\\x%02x", static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    // A carriage return is escaped even with keepLines, so a CRLF line end shows as \x0d before
    // the break.
    bool kept = !isTerminalControl(code) || (keepLines && (code == '\n' || code == '\t'));
    if (kept)
      out.append(text.substr(i, length));
    else if (code < 0x80)
      appendEscape(out, "\\x%02x", static_cast<unsigned>(code));
    else
      appendEscape(out, "\\u%04x", static_cast<unsigned>(code));
    i += length;
  }
  return out;
}

std::string xmlEscaped(std::string_view text) {
  std::string out;
  // Bytes of multi-byte characters are 0x80 or above and match no case, so they pass through
  // whole.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace base

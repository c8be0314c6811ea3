/*
 * Filters plain and rich text by one shared test on UTF-16 code units, so both lose the same
 * characters.
 */
#include "update/server_text.h"

#include "base/printable_text.h"
#include "base/utf16.h"

namespace update {

bool isTerminalControl(char16_t c) {
  return c != u'\t' && c != u'\n' && base::isTerminalControl(c);
}

std::string printableServerText(const std::string& text) {
  std::u16string wide = base::toUtf16(text);
  std::u16string kept;
  kept.reserve(wide.size());
  for (char16_t c : wide)
    if (!isTerminalControl(c)) kept += c;
  return base::toUtf8(kept);
}

void removeTerminalControls(platform::AttributedString* text) {
  const std::u16string& chars = text->string();
  bool any = false;
  for (char16_t c : chars) any = any || isTerminalControl(c);
  if (!any) return;
  platform::AttributedString kept;
  size_t start = 0;
  // Runs one past the end to flush the last stretch of kept text. For "ab", ESC, "cd" it appends
  // {0, 2} at i = 2 and {3, 2} at i = 5.
  for (size_t i = 0; i <= chars.size(); ++i) {
    if (i < chars.size() && !isTerminalControl(chars[i])) continue;
    if (i > start) kept.appendSubstring(*text, platform::TextRange{start, i - start});
    start = i + 1;
  }
  *text = std::move(kept);
}

}  // namespace update

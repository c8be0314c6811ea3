#include "text/rich_text_wrapping.h"

#include "base/str_concat.h"

namespace text {

using platform::AttributedString;
using platform::TextRange;

void replaceInMutableAttrStr(AttributedString* text, const std::optional<std::u16string>& search,
                             const AttributedString* replacement) {
  if (!text || !search || !replacement || search->empty()) return;
  // Built anew piece by piece, which keeps many replacements linear.
  const std::u16string& chars = text->string();
  size_t found = chars.find(*search);
  if (found == std::u16string::npos) return;
  AttributedString result;
  size_t copied = 0;
  for (; found != std::u16string::npos; found = chars.find(*search, copied)) {
    result.appendSubstring(*text, TextRange{copied, found - copied});
    result.appendAttributedString(*replacement);
    copied = found + search->size();
  }
  result.appendSubstring(*text, TextRange{copied, chars.size() - copied});
  *text = std::move(result);
}

void wordWrapMutableAttrStr(AttributedString* text, unsigned width) {
  if (!text) return;
  const AttributedString fourSpaces(u"    ");
  replaceInMutableAttrStr(text, std::u16string(u"\t"), &fourSpaces);

  AttributedString source = std::move(*text);
  const std::u16string& snapshot = source.string();
  const size_t n = snapshot.size();
  const std::u16string prefixSet = u" \u2022";
  auto inPrefixSet = [&](char16_t c) { return prefixSet.find(c) != std::u16string::npos; };

  // The wrapped text is built anew: the source up to each break, then the
  // break, so the work stays linear in the length of the text.
  AttributedString result;
  size_t copied = 0;
  bool broken = false;
  size_t col = 0, indent = 0;
  constexpr size_t NONE = static_cast<size_t>(-1);
  size_t brk = NONE;  // index in the snapshot of the line's break point
  bool inPrefix = false, prevSpace = false;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = snapshot[i];
    if (col >= width) {
      std::u16string breakText =
          *strConcat<std::u16string>(std::u16string(u"\n"), {std::u16string(indent, u' ')});
      AttributedString plainBreak(breakText);
      bool atBreakPoint = brk != NONE;
      // At a break point the space there gives way to the break; otherwise
      // the break goes right before the character that overflows.
      size_t breakAt = atBreakPoint ? brk : i;
      result.appendSubstring(source, TextRange{copied, breakAt - copied});
      result.appendAttributedString(plainBreak);
      copied = atBreakPoint ? brk + 1 : i;
      broken = true;
      col = atBreakPoint ? indent + (i - brk) : indent + 1;
      brk = NONE;
      // Character i is on the new line already; only a newline still ends it.
      if (c == u'\n') {
        col = 0;
        indent = 0;
        prevSpace = false;
        inPrefix = false;
      }
      continue;
    }
    if (inPrefix || col == 0) {
      bool member = inPrefixSet(c);
      if (member) ++indent;
      inPrefix = member;
    } else {
      inPrefix = false;
    }
    if (c == u'\n') {
      col = 0;
      indent = 0;
      brk = NONE;
      prevSpace = false;
    } else {
      if (c == u' ' && col != 0 && !prevSpace) brk = i;
      prevSpace = c == u' ';
      ++col;
    }
  }
  if (!broken) {
    *text = std::move(source);
    return;
  }
  result.appendSubstring(source, TextRange{copied, n - copied});
  *text = std::move(result);
}

}  // namespace text

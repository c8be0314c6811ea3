/*
 * Wraps attributed text in place at a column width, indenting continuation lines to match leading
 * spaces and bullets. Tabs are expanded first, then one pass over a copy of the characters finds
 * the breaks and edits the text behind it.
 */
#include "ansi/rich_text_wrapping.h"

#include "main/str_concat.h"

using platform::AttributedString;
using platform::TextRange;

void replaceInMutableAttrStr(AttributedString* text, const std::optional<std::u16string>& search,
                             const AttributedString* replacement) {
  // An empty search would be found at every position, so it is turned away with the null
  // arguments.
  if (!text || !search || !replacement || search->empty()) return;
  size_t start = 0;
  while (true) {
    size_t found = text->string().find(*search, start);
    if (found == std::u16string::npos) return;
    text->replaceCharactersInRange(TextRange{found, search->size()}, *replacement);
    // Searching resumes after the inserted text, so a replacement that contains the search string
    // is not replaced again.
    start = found + replacement->length();
  }
}

void wordWrapMutableAttrStr(AttributedString* text, unsigned width) {
  if (!text) return;
  const AttributedString fourSpaces(u"    ");
  replaceInMutableAttrStr(text, std::u16string(u"\t"), &fourSpaces);

  const std::u16string snapshot = text->string();
  const size_t n = snapshot.size();
  const std::u16string prefixSet = u" \u2022";
  auto inPrefixSet = [&](char16_t c) { return prefixSet.find(c) != std::u16string::npos; };

  // The loop counts in snapshot positions; shift is how much longer the edited text has grown, so
  // shift + i is the same character there.
  size_t shift = 0;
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
      if (atBreakPoint)
        text->replaceCharactersInRange(TextRange{shift + brk, 1}, plainBreak);
      else
        text->replaceCharactersInRange(TextRange{shift + i, 0}, plainBreak);
      shift += breakText.size() - (atBreakPoint ? 1 : 0);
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
      // Only the first space of a run can be the break point, and never one in column 0.
      if (c == u' ' && col != 0 && !prevSpace) brk = i;
      prevSpace = c == u' ';
      ++col;
    }
  }
}

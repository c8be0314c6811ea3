// Rich text to escaped text: one SGR code wherever an attribute's value
// changes, each written as its own escape sequence.
#include <algorithm>
#include <string>

#include "base/utf16.h"
#include "text/sgr_converter.h"

namespace text {

using platform::AttributeKey;
using platform::TextRange;

// Walks the text once per attribute, so the codes come out grouped by attribute and not by
// location. ansiEscapedStringWithCodesAndLocations sorts them before it writes.
std::u16string SgrConverter::ansiEscapedStringWithAttributedString(
    const platform::AttributedString& text) const {
  std::vector<CodeAndLocation> codes;
  const size_t length = text.length();
  const AttributeKey keys[] = {AttributeKey::Font, AttributeKey::ForegroundColor,
                               AttributeKey::BackgroundColor, AttributeKey::UnderlineStyle};
  for (AttributeKey key : keys) {
    if (length == 0) break;
    size_t index = 0;
    TextRange search{0, length};
    while (true) {
      TextRange range;
      // range receives the stretch over which the value holds, and the next lookup starts at its
      // end, so one code is recorded per stretch.
      auto value = text.attribute(key, index, &range, search);
      long code = -1;
      switch (key) {
        case AttributeKey::Font:
          code = value && platform::weightOfFont(std::get<platform::Font>(*value)) > 8 ? 1 : 22;
          break;
        case AttributeKey::ForegroundColor:
        case AttributeKey::BackgroundColor: {
          bool foreground = key == AttributeKey::ForegroundColor;
          // A stretch without a colour gets the default code, 39 or 49, or the colour of the
          // stretch before it would run on.
          code = value ? closestSGRCodeForColor(std::get<platform::Color>(*value), foreground)
                       : (foreground ? 39 : 49);
          break;
        }
        case AttributeKey::UnderlineStyle: {
          long style = value ? std::get<long>(*value) : 0;
          // Mirrors attributesForString, which turns code 4 into style 1 and code 21 into style 9.
          // Any other style, or none, switches underlining off.
          code = style == 1 ? 4 : style == 9 ? 21 : 24;
          break;
        }
      }
      if (code != -1)
        codes.push_back({static_cast<uint32_t>(code), static_cast<uint32_t>(range.location)});
      // An empty range would leave index where it is and the loop would never end.
      if (range.end() >= length || range.length == 0) break;
      index = range.end();
      search = TextRange{index, length - index};
    }
  }
  return ansiEscapedStringWithCodesAndLocations(std::move(codes), text.string());
}

std::u16string SgrConverter::ansiEscapedStringWithCodesAndLocations(
    std::vector<CodeAndLocation> codes, const std::u16string& clean) const {
  std::u16string out;
  out.reserve(clean.size());
  // Stable: codes at one location keep the order they were produced in.
  std::stable_sort(
      codes.begin(), codes.end(),
      [](const CodeAndLocation& a, const CodeAndLocation& b) { return a.location < b.location; });
  size_t pos = 0;
  for (const CodeAndLocation& record : codes) {
    // A location equal to the size is kept, since a code may follow the last character; only those
    // beyond it are dropped.
    if (record.location > clean.size()) continue;
    // For a second code at the same location pos already equals it, so no text comes between the
    // two sequences.
    if (pos < record.location) out.append(clean, pos, record.location - pos);
    out += u'\x1B';
    out += u'[';
    // "%d" of the code: a signed 32-bit value.
    out += base::toUtf16(std::to_string(static_cast<int32_t>(record.code)));
    out += u'm';
    pos = record.location;
  }
  if (pos < clean.size()) out.append(clean, pos, std::u16string::npos);
  return out;
}

}  // namespace text

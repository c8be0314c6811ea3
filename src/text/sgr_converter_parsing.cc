// Escaped text to rich text: parsing SGR sequences into codes, pairing
// opening codes with the codes that end them, and laying the runs over the
// clean text.
#include "text/sgr_converter.h"

namespace text {

using platform::AttributeKey;
using platform::TextRange;

namespace {
constexpr char16_t ESCAPE = 0x1B;
constexpr size_t INTRODUCER_LENGTH = 2;  // ESC "["
}  // namespace

// Absent text gives an absent result; any other text gives a list, possibly empty. Each code
// carries the UTF-16 offset it has in the clean text, not in the input, so the two results fit
// together as they are. For ESC "[1mHi" ESC "[22m" the clean text is "Hi", with code 1 at 0 and
// code 22 at 2.
std::optional<std::vector<CodeAndLocation>> SgrConverter::escapeCodesForString(
    const std::optional<std::u16string>& text, std::u16string* cleanString) const {
  if (!text) return std::nullopt;
  std::vector<CodeAndLocation> codes;
  const std::u16string& input = *text;
  if (input.size() <= INTRODUCER_LENGTH) {
    if (cleanString) *cleanString = input;
    return codes;
  }
  std::u16string clean;
  size_t pos = 0;
  while (true) {
    size_t introducer = pos;
    // The search stops one unit before the end so that the look at the next unit stays inside the
    // string. An ESC without "[" after it is ordinary text and is kept.
    while (introducer + 1 < input.size() &&
           !(input[introducer] == ESCAPE && input[introducer + 1] == u'['))
      ++introducer;
    if (introducer + 1 >= input.size()) break;

    // Starting from 0 makes an empty parameter count as code 0: ESC "[m" gives 0, and ESC "[1;m"
    // gives 1 and then 0.
    uint32_t value = 0;
    std::vector<uint32_t> sequence;
    size_t i = introducer + INTRODUCER_LENGTH;
    for (; i < input.size(); ++i) {
      char16_t c = input[i];
      if (c >= u'0' && c <= u'9') {
        value = value * 10u + static_cast<uint32_t>(c - u'0');  // wraps modulo 2^32
      } else if (c == u';') {
        sequence.push_back(value);
        value = 0;
      } else if (c == u'm') {
        sequence.push_back(value);
        break;
      } else if (c >= 0x40 && c <= 0x7E) {
        sequence.clear();  // another control sequence: removed, no codes
        break;
      }
      // Anything else inside a sequence is skipped.
    }
    // Must be worked out before the append below: the text between pos and the introducer is not
    // yet in clean, so its length is added by hand.
    auto location = static_cast<uint32_t>(clean.size() + (introducer - pos));
    for (uint32_t code : sequence) codes.push_back({code, location});
    clean.append(input, pos, introducer - pos);
    // Steps over the final byte. An unterminated sequence uses up the rest of the input, and pos
    // then equals input.size(), which the append after the loop accepts and adds nothing for.
    pos = i < input.size() ? i + 1 : input.size();
  }
  clean.append(input, pos, std::u16string::npos);
  if (cleanString) *cleanString = std::move(clean);
  return codes;
}

// Each code that sets an attribute opens a run that lasts until the first later code that sgrCode
// accepts as its end. Codes that match no branch, such as 0, 24, 39 or 49, open no run and matter
// only as possible ends.
std::optional<std::vector<AttributeRun>> SgrConverter::attributesForString(
    const std::optional<std::u16string>& text, std::u16string* cleanString) const {
  if (!text) return std::nullopt;
  std::vector<AttributeRun> runs;
  if (text->size() <= INTRODUCER_LENGTH) {
    if (cleanString) *cleanString = *text;
    return runs;
  }
  std::u16string clean;
  std::vector<CodeAndLocation> codes = *escapeCodesForString(text, &clean);
  for (size_t i = 0; i < codes.size(); ++i) {
    uint32_t c = codes[i].code;
    std::optional<AttributeKey> key;
    std::optional<platform::AttributeValue> value;
    if (c == 1 || c == 22) {
      key = AttributeKey::Font;
      value = platform::convertFontToHaveTrait(
          font_, c == 1 ? platform::FONT_TRAIT_BOLD : platform::FONT_TRAIT_UNBOLD);
    } else if (c == 4 || c == 21) {
      key = AttributeKey::UnderlineStyle;
      value = long(c == 4 ? 1 : 9);
    } else if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97)) {
      key = AttributeKey::ForegroundColor;
      value = colorForSGRCode(c);
    } else if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107)) {
      key = AttributeKey::BackgroundColor;
      value = colorForSGRCode(c);
    }
    if (!key) continue;
    // Without an ending code the run reaches to the end of the clean text.
    size_t end = clean.size();
    for (size_t j = i + 1; j < codes.size(); ++j) {
      if (sgrCode(codes[j].code, c)) {
        end = codes[j].location;
        break;
      }
    }
    size_t start = codes[i].location;
    // When the ending code sits at the same location as the opening one, the run has length 0.
    runs.push_back(AttributeRun{TextRange{start, end > start ? end - start : 0}, *key, *value});
  }
  if (cleanString) *cleanString = std::move(clean);
  return runs;
}

std::optional<platform::AttributedString> SgrConverter::attributedStringWithANSIEscapedString(
    const std::optional<std::u16string>& text) const {
  if (!text) return std::nullopt;
  std::u16string clean;
  std::vector<AttributeRun> runs = *attributesForString(text, &clean);
  platform::Attributes base;
  base.font = font_;
  base.foregroundColor = defaultStringColor_;
  platform::AttributedString result(clean, base);
  for (const AttributeRun& run : runs)
    result.addAttribute(run.attributeName, run.attributeValue, run.range);
  return result;
}

}  // namespace text

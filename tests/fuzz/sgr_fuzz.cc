// libFuzzer target for the escape-sequence parser, the writer and the word
// wrapper. Built with -DSNAPGLYPH_FUZZ=ON and clang; run by hand, e.g.
//   build-fuzz/tests/fuzz/sgr_fuzz -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/rich_text_wrapping.h"
#include "text/sgr_converter.h"

using text::CodeAndLocation;
using text::SgrConverter;
using text::wordWrapMutableAttrStr;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  unsigned width = data[0] % 40;
  std::u16string text;
  for (size_t i = 1; i + 1 < size; i += 2)
    text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  // Also feed the bytes one per code unit, which hits ESC "[" far more often.
  std::u16string narrow(data + 1, data + size);

  SgrConverter converter;
  for (const std::u16string& input : {text, narrow}) {
    std::u16string clean;
    auto codes = converter.escapeCodesForString(input, &clean);
    for (const CodeAndLocation& record : *codes)
      if (record.location > clean.size()) __builtin_trap();
    auto rich = converter.attributedStringWithANSIEscapedString(input);
    if (rich->string() != clean) __builtin_trap();
    std::u16string written = converter.ansiEscapedStringWithAttributedString(*rich);
    std::u16string cleanAgain;
    converter.escapeCodesForString(written, &cleanAgain);
    // Texts of two code units are never parsed, so "ESC [" can survive in a
    // clean text; written out inside a longer text it reads as a cut-off
    // sequence. Only clean texts without ESC must come back unchanged.
    if (clean.find(u'\x1B') == std::u16string::npos && cleanAgain != clean) __builtin_trap();
    platform::AttributedString wrapped = *rich;
    wordWrapMutableAttrStr(&wrapped, width);
  }
  return 0;
}

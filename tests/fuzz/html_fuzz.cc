// libFuzzer target for the release notes: HTML from the update site through
// the import, the bullets, the word wrap and the SGR writer, which must
// never leave a character that acts on the terminal. Built with
// -DSNAPGLYPH_FUZZ=ON and clang; run by hand, e.g.
//   build-fuzz/tests/fuzz/html_fuzz -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/sgr_converter.h"
#include "update/release_notes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const text::SgrConverter converter;
  std::string html(reinterpret_cast<const char*>(data), size);
  std::string shown = update::releaseNotesTerminalText(html, converter);
  // Only the writer's own escapes (ESC [ ... m) may appear.
  for (size_t at = shown.find('\x1b'); at != std::string::npos; at = shown.find('\x1b', at + 1)) {
    size_t end = shown.find('m', at);
    if (at + 1 >= shown.size() || shown[at + 1] != '[' || end == std::string::npos ||
        shown.find_first_not_of("0123456789;", at + 2) != end)
      std::abort();
  }
  return 0;
}

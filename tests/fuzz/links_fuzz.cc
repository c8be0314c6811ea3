// libFuzzer target for the link files read as text: an Internet Shortcut's
// URL=, and the rewrite of a desktop entry's Icon=, which must keep every
// other byte and so give the same text when done again. Run by hand, e.g.
//   build-fuzz/tests/fuzz/links_fuzz -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "iconify/desktop_entry_icon.h"
#include "iconify/internet_shortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string reason;
  (void)iconify::urlOfInternetShortcut(text, &reason);

  const std::string ours = "/h/snapGlyph/icons";
  std::string once = iconify::desktopEntryWithIcon(text, ours + "/a b.png", ours);
  std::string twice = iconify::desktopEntryWithIcon(once, ours + "/a b.png", ours);
  if (once != twice) std::abort();  // a second run must change nothing
  (void)iconify::isChosenDesktopIcon(text, ours);
  return 0;
}

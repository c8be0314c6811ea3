// libFuzzer target for reading property lists: the nesting bound, then
// libplist, then the accessors the tool uses. Inputs up to 1 MB reach the
// bound. Built with -DSNAPGLYPH_FUZZ=ON and clang; run by hand, e.g.
//   build-fuzz/tests/fuzz/plist_fuzz -max_len=1048576 -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/plist/property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto list = platform::PropertyList::fromBytes(bytes);
  if (!list) return 0;
  platform::PlistRef root = list->root();
  (void)root.objectForKey("URL").stringValue();
  for (platform::PlistRef item : root.objectForKey("ProgramArguments").arrayItems())
    (void)item.description();
  (void)root.description();
  return 0;
}

// Reading the directory of a Windows icon file (ICO): a small container of
// images of several sizes, each either a PNG file or a device-independent
// bitmap. gdk-pixbuf mishandles ICO files that hold PNG entries, so the
// favicon decoder picks an entry here and decodes it on its own.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct IcoEntry {
  int width = 0, height = 0;  // as the directory states them (0 there means 256)
  bool isPng = false;
  // A PNG entry: the PNG file. A bitmap entry: a one-entry ICO file around
  // it, which gdk-pixbuf decodes correctly.
  std::string bytes;
};

// Whether the bytes begin like an ICO file (reserved 0, type 1).
bool looksLikeIcoFile(const std::string& bytes);

// The entry whose size is closest to wantedSide by ratio (ties: the larger, then the
// one with more colour bits); absent when the file is damaged (a directory
// that does not fit, an entry outside the file) or holds no image.
std::optional<IcoEntry> chooseIcoEntry(const std::string& bytes, int wantedSide);

}  // namespace platform

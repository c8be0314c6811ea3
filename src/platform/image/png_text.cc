/*
 * Walks the chunks in file order, each being a 4-byte length, a 4-byte type, the data and a 4-byte
 * checksum, which is not verified.
 */
#include "platform/image/png_text.h"

#include <cstdint>

namespace platform {

std::optional<std::map<std::string, std::string>> pngTextChunks(const std::string& png) {
  static const char signature[] = "\x89PNG\r\n\x1a\n";
  if (png.size() < 8 || png.compare(0, 8, signature, 8) != 0) return std::nullopt;
  std::map<std::string, std::string> chunks;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    uint32_t length = 0;
    for (int k = 0; k < 4; ++k) length = length << 8 | static_cast<unsigned char>(png[at + k]);
    std::string type = png.substr(at + 4, 4);
    // The loop condition keeps this subtraction from wrapping below zero.
    if (length > png.size() - at - 12) return std::nullopt;
    if (type == "tEXt") {
      std::string data = png.substr(at + 8, length);
      size_t nul = data.find('\0');
      // A NUL separates keyword from text; a repeated keyword keeps the last text.
      if (nul != std::string::npos) chunks[data.substr(0, nul)] = data.substr(nul + 1);
    }
    if (type == "IDAT" || type == "IEND") break;  // text chunks come first in ours
    at += 12 + length;
  }
  return chunks;
}

}  // namespace platform

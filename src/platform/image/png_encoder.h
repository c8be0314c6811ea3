// PNG writing with libpng, for icons, thumbnails and the built-in base icon.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/image.h"

namespace platform {

struct PngOptions {
  // Adds a pHYs chunk of 2835 pixels per metre (72 dpi) both ways.
  bool physicalSize72Dpi = false;
  // zlib level, 0-9. Icons are written often and read rarely: favour speed.
  int compressionLevel = 3;
  // tEXt chunks (keyword, text), written before the image data.
  std::vector<std::pair<std::string, std::string>> textChunks;
};

// The bytes of an 8-bit RGBA PNG file of the image, its data in a single IDAT
// chunk; absent when encoding fails.
std::optional<std::string> encodePng(const Image& image, const PngOptions& options = {});

}  // namespace platform

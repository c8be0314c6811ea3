// What an image file is and how large, from its first bytes, before any
// decoder sees it: a file of a few kilobytes can claim a picture of a
// billion pixels, and the decoder would take the memory for them first.
#pragma once

#include <optional>
#include <string>

namespace platform {

enum class ImageKind { Png, Gif, Jpeg, Bmp, WebP, Ico, Svg, Unknown };

// The kind, by the file's signature (an SVG by its first element).
ImageKind imageKindOf(const std::string& bytes);

struct PixelSize {
  long width = 0, height = 0;
};

// The size a raster file (PNG, GIF, JPEG, BMP, WebP, ICO) states in its
// header (for an ICO, its largest entry's); absent when it cannot be read
// or the file is of another kind.
std::optional<PixelSize> rasterSizeOf(const std::string& bytes);

}  // namespace platform

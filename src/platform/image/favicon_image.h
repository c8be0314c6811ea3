// Decoding a site's icon file: any format the image decoder reads, ICO files
// through their own directory (the entry closest to the size the icon is
// drawn at), always at a bounded size.
#pragma once

#include <optional>
#include <string>

#include "platform/image/image.h"

namespace platform {

// Size the icon is drawn at on the composed icon.
inline constexpr int FAVICON_DRAWN_SIDE = 100;
// Largest side of a decoded favicon; bigger ones are scaled down on decoding.
inline constexpr int FAVICON_MAX_SIDE = 256;

// The icon image of the file's bytes (PNG, GIF, JPEG, BMP, WebP, ICO or SVG);
// absent for damaged or unreadable data, other formats, and rasters whose
// header states more than Image::MAX_DECODED_PIXELS (refused before any
// pixel memory is taken). An SVG is rendered here, at any cost of time: see
// favicon_decoder.h for the bounded way.
std::optional<Image> decodeFaviconImage(const std::string& bytes);

}  // namespace platform

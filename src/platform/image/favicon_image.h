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

// How far an icon of the given side is from the wanted one, by ratio: twice
// as large is as far as half as large.
double iconSizeDistance(int side, int wanted);

// The icon image of the file's bytes; absent for damaged or unreadable data.
std::optional<Image> decodeFaviconImage(const std::string& bytes);

}  // namespace platform

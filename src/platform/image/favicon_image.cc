#include "platform/image/favicon_image.h"

#include <cmath>

#include "platform/image/ico_file.h"

namespace platform {

double iconSizeDistance(int side, int wanted) {
  if (side <= 0 || wanted <= 0) return 1e9;
  return std::fabs(std::log(double(side) / wanted));
}

std::optional<Image> decodeFaviconImage(const std::string& bytes) {
  if (!looksLikeIcoFile(bytes)) return Image::decodeFittingIn(bytes, FAVICON_MAX_SIDE);
  auto entry = chooseIcoEntry(bytes, FAVICON_DRAWN_SIDE);
  if (!entry) return std::nullopt;
  return Image::decodeFittingIn(entry->bytes, FAVICON_MAX_SIDE);
}

}  // namespace platform

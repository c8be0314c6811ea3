/*
 * Sorts the bytes by image kind and decodes them to fit FAVICON_MAX_SIDE. Rasters must first pass
 * the header size check; an SVG goes straight to the decoder.
 */
#include "platform/image/favicon_image.h"

#include "platform/image/ico_file.h"
#include "platform/image/image_header.h"

namespace platform {

namespace {

// Whether a raster's header states a size the decoder may take memory for.
bool sizeMayBeDecoded(const std::string& bytes) {
  auto size = rasterSizeOf(bytes);
  return size && size->width > 0 && size->height > 0 &&
         size->width * size->height <= Image::MAX_DECODED_PIXELS;
}

}  // namespace

std::optional<Image> decodeFaviconImage(const std::string& bytes) {
  switch (imageKindOf(bytes)) {
    case ImageKind::Svg:
      return Image::decodeFittingIn(bytes, FAVICON_MAX_SIDE);
    case ImageKind::Unknown:
      return std::nullopt;
    case ImageKind::Ico: {
      auto entry = chooseIcoEntry(bytes, FAVICON_DRAWN_SIDE);
      // The check reads the chosen entry's own bytes, since that is the data to be decoded,
      // whatever size the ICO directory gave for it.
      if (!entry || !sizeMayBeDecoded(entry->bytes)) return std::nullopt;
      return Image::decodeFittingIn(entry->bytes, FAVICON_MAX_SIDE);
    }
    default:
      if (!sizeMayBeDecoded(bytes)) return std::nullopt;
      return Image::decodeFittingIn(bytes, FAVICON_MAX_SIDE);
  }
}

}  // namespace platform

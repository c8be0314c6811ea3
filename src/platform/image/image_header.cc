/*
 * Recognises an image by its signature, then reads width and height from the header fields of that
 * format. rasterSizeOf asks imageKindOf first and hands over to one reader per format, so the
 * readers rely on the signature having matched. An absent result means a header that is too short
 * or malformed, or a kind with no raster size to read. No pixel data is decoded.
 */
#include "platform/image/image_header.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

// Neither this nor littleEndian checks bounds: the caller must know that at + bytes lies within
// the string, and bytes may be at most 4. The bytes 01 02 give 0x0102 here and 0x0201 there.
uint32_t bigEndian(const std::string& b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<uint8_t>(b[at + i]);
  return value;
}

uint32_t littleEndian(const std::string& b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(b[at + i]);
  return value;
}

// The length is tested first because compare throws when `at` lies past the end.
bool startsWith(const std::string& b, size_t at, std::string_view prefix) {
  return b.size() >= at + prefix.size() && b.compare(at, prefix.size(), prefix) == 0;
}

std::optional<PixelSize> jpegSize(const std::string& b) {
  // Markers until a start of frame (SOF0-SOF15 but DHT C4, JPG C8, DAC CC).
  size_t at = 2;
  while (at + 9 < b.size()) {
    if (static_cast<uint8_t>(b[at]) != 0xFF) return std::nullopt;
    uint8_t marker = static_cast<uint8_t>(b[at + 1]);
    // Extra 0xFF fill bytes may precede a marker; they are skipped one at a time.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // The marker is followed by a 2-byte length and 1 byte of precision, then the height at +5 and
    // the width at +7: height comes first.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return PixelSize{bigEndian(b, at + 7, 2), bigEndian(b, at + 5, 2)};
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    // A segment's length counts its own two bytes but not the marker, so a length of 16 moves `at`
    // by 18.
    at += 2 + bigEndian(b, at + 2, 2);
  }
  return std::nullopt;
}

// A device-independent bitmap's header at `at`.
std::optional<PixelSize> dibSize(const std::string& b, size_t at) {
  if (b.size() < at + 12) return std::nullopt;
  uint32_t headerSize = littleEndian(b, at, 4);
  if (headerSize == 12) return PixelSize{littleEndian(b, at + 4, 2), littleEndian(b, at + 6, 2)};
  if (b.size() < at + 12) return std::nullopt;
  auto width = static_cast<int32_t>(littleEndian(b, at + 4, 4));
  auto height = static_cast<int32_t>(littleEndian(b, at + 8, 4));
  // A negative height marks rows stored top down; -48 still means 48 pixels.
  return PixelSize{std::labs(width), std::labs(height)};
}

std::optional<PixelSize> webpSize(const std::string& b) {
  if (startsWith(b, 12, "VP8 ") && b.size() >= 30)
    return PixelSize{littleEndian(b, 26, 2) & 0x3FFF, littleEndian(b, 28, 2) & 0x3FFF};
  if (startsWith(b, 12, "VP8L") && b.size() >= 25) {
    // Two 14-bit fields, each holding the size less one: 100 x 50 is stored as 99 | 49 << 14.
    uint32_t bits = littleEndian(b, 21, 4);
    return PixelSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
  }
  if (startsWith(b, 12, "VP8X") && b.size() >= 30)
    return PixelSize{littleEndian(b, 24, 3) + 1, littleEndian(b, 27, 3) + 1};
  return std::nullopt;
}

// The largest entry of an ICO file, by what its data says (a PNG's header or
// a bitmap's): the directory's own sizes stop at 256.
std::optional<PixelSize> icoSize(const std::string& b) {
  uint32_t count = littleEndian(b, 4, 2);
  if (count == 0 || b.size() < 6 + 16 * size_t(count)) return std::nullopt;
  PixelSize largest;
  for (uint32_t i = 0; i < count; ++i) {
    size_t entry = 6 + 16 * size_t(i);
    size_t offset = littleEndian(b, entry + 12, 4);
    if (offset >= b.size()) return std::nullopt;
    std::optional<PixelSize> size;
    if (startsWith(b, offset, "\x89PNG\r\n\x1a\n") && b.size() >= offset + 24)
      size = PixelSize{bigEndian(b, offset + 16, 4), bigEndian(b, offset + 20, 4)};
    else
      size = dibSize(b, offset);
    // A single unreadable entry makes the result absent for the whole file.
    if (!size) return std::nullopt;
    largest.width = std::max(largest.width, size->width);
    largest.height = std::max(largest.height, size->height);
  }
  return largest;
}

}  // namespace

ImageKind imageKindOf(const std::string& b) {
  if (startsWith(b, 0, "\x89PNG\r\n\x1a\n")) return ImageKind::Png;
  if (startsWith(b, 0, "GIF87a") || startsWith(b, 0, "GIF89a")) return ImageKind::Gif;
  if (startsWith(b, 0, "\xFF\xD8\xFF")) return ImageKind::Jpeg;
  if (startsWith(b, 0, "BM")) return ImageKind::Bmp;
  if (startsWith(b, 0, "RIFF") && startsWith(b, 8, "WEBP")) return ImageKind::WebP;
  // The length is explicit because the literal would otherwise end at its first NUL, leaving an
  // empty prefix that matches every file.
  if (startsWith(b, 0, std::string_view("\0\0\1\0", 4))) return ImageKind::Ico;
  // Markup: an SVG document (possibly after a BOM, a declaration, comments).
  size_t text = startsWith(b, 0, "\xEF\xBB\xBF") ? 3 : 0;
  text = b.find_first_not_of(" \t\r\n", text);
  if (text != std::string::npos && b[text] == '<' &&
      b.find("<svg", text) < std::min<size_t>(b.size(), 4096))
    return ImageKind::Svg;
  return ImageKind::Unknown;
}

std::optional<PixelSize> rasterSizeOf(const std::string& b) {
  switch (imageKindOf(b)) {
    case ImageKind::Png:
      // After the 8-byte signature come the first chunk's length and type, 4 bytes each, then
      // width at 16 and height at 20.
      if (b.size() < 24 || !startsWith(b, 12, "IHDR")) return std::nullopt;
      return PixelSize{bigEndian(b, 16, 4), bigEndian(b, 20, 4)};
    case ImageKind::Gif:
      if (b.size() < 10) return std::nullopt;
      return PixelSize{littleEndian(b, 6, 2), littleEndian(b, 8, 2)};
    case ImageKind::Jpeg:
      return jpegSize(b);
    case ImageKind::Bmp:
      return dibSize(b, 14);
    case ImageKind::WebP:
      return webpSize(b);
    case ImageKind::Ico:
      return icoSize(b);
    default:
      return std::nullopt;
  }
}

}  // namespace platform

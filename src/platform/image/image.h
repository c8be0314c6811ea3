// Raster images for icon composition, backed by cairo image surfaces
// (32-bit, premultiplied alpha). Decoding goes through gdk-pixbuf, so PNG,
// ICO, GIF, JPEG, BMP, SVG and WebP all load.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// A rectangle in drawing coordinates: origin at the bottom-left corner of the
// canvas, y growing upwards.
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

enum class CompositingOperation {
  Copy = 1,        // replace every destination pixel of the rectangle, alpha included
  SourceOver = 2,  // blend the source over the destination by its alpha
};

// One pixel, not premultiplied.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

class Image {
 public:
  Image(Image&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();

  // A transparent image; absent when memory runs out.
  static std::optional<Image> create(int width, int height);
  // Decodes image file bytes of any supported format; absent for unreadable data.
  static std::optional<Image> decode(const std::string& bytes);
  // Decodes like decode(), but at most maxSide pixels wide and high: a
  // scalable image (SVG) is rendered at that size, a larger raster scaled
  // down keeping its proportions, and a raster of more than
  // MAX_DECODED_PIXELS is refused before its pixels are decoded. Only the
  // bounded copy is kept.
  static std::optional<Image> decodeFittingIn(const std::string& bytes, int maxSide);
  static constexpr long MAX_DECODED_PIXELS = 4096L * 4096L;

  // An independent copy with the same pixels.
  std::optional<Image> copy() const;

  int width() const;
  int height() const;
  // The pixel at column x, row y counted from the top-left corner.
  Rgba pixelAt(int x, int y) const;

  // Draws the whole source scaled into destination (drawing coordinates) with
  // the operation, at the given opacity fraction.
  void drawImage(const Image& source, Rect destination, CompositingOperation operation,
                 double fraction);

  // Sets every pixel to the colour.
  void fill(Rgba colour);

  // A scaled copy of the whole image (used for thumbnail sizes).
  std::optional<Image> scaledTo(int width, int height) const;

  // The pixels as straight (not premultiplied) RGBA rows, top row first.
  std::vector<uint8_t> rgbaPixels() const;

  cairo_surface_t* surface() const { return surface_; }

 private:
  explicit Image(cairo_surface_t* surface) : surface_(surface) {}
  cairo_surface_t* surface_ = nullptr;
};

// Whether (nearly) every pixel of the image has one colour: a page that has
// drawn nothing yet, or little beside its background. Looks at a grid of
// samples, for a capture's size quickly enough.
bool isNearlyOneColour(const Image& image);

}  // namespace platform
